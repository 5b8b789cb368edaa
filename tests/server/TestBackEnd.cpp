/*
 * Starts a brindle-server inside the test process and drives it over loopback HTTP. The
 * constructor prepares a temporary directory and the settings, lets the test adjust them, then
 * opens the store, starts the server on it and registers an API client. The request helpers put
 * form bodies and bearer headers together, and the account helpers chain them: register, read the
 * code from the newest outbox mail, confirm, sign in. Server threads write the log while the test
 * thread reads it, so a mutex guards the lines. Teardown runs the other way round: server, store,
 * PostgreSQL database, directory.
 */
#include "server/TestBackEnd.h"

#include "core/Secrets.h"
#include "core/StoreFactory.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace ServerTests {

using Brindle::Server::ServerConfig;

namespace {

// create_directory returns false when the name already exists, so a clash just draws another
// random name and no two test servers share a directory. Other file system errors throw and end
// the loop.
std::filesystem::path FreshDirectory() {
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("brindle-server-test-" + Brindle::Server::Secrets::RandomHex(6));
        if (std::filesystem::create_directory(candidate)) {
            return candidate;
        }
    }
}

// Binary mode keeps the \r\n line ends that LastMailCode searches for. A file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

::testing::AssertionResult HasStatus(const httplib::Result& result, int status) {
    // A false result means that no HTTP response arrived, so there is no status or body to look at
    // and the transport error is reported instead.
    if (!result) {
        return ::testing::AssertionFailure() << "no answer: " << httplib::to_string(result.error());
    }
    if (result->status != status) {
        return ::testing::AssertionFailure() << "status " << result->status << " instead of "
                                             << status << ", body: " << result->body;
    }
    return ::testing::AssertionSuccess();
}

TestBackEnd::TestBackEnd(const std::function<void(ServerConfig&)>& adjust)
    : TestBackEnd(Database::Default, adjust) {}

TestBackEnd::TestBackEnd(Database database, const std::function<void(ServerConfig&)>& adjust) {
    // Has to come first, because FreshDirectory already draws its name from Secrets.
    if (!Brindle::Server::Secrets::Initialise()) {
        throw std::runtime_error("libsodium cannot start");
    }
    dir = FreshDirectory();
    // The SQLite path stands unless the PostgreSQL branch below replaces it with a URL.
    // Database::SqliteFile skips that branch even when a PostgreSQL server is configured.
    config.databasePath = (dir / "server.db").string();
    if (database == Database::Default && PostgresTestDatabase::ServerUrl()) {
        postgres = std::make_unique<PostgresTestDatabase>();
        config.databasePath = postgres->Url();
        config.codeKeyFile = (dir / "server.code-key").string();
        config.databaseConnections = 4;
    }
    config.listenHost = "127.0.0.1";
    // Port 0 lets the system choose a free port, so several servers can run side by side. The real
    // number is read back from Port() after the start.
    config.listenPort = 0;
    config.mediaDir = (dir / "media").string();
    config.outboxDir = (dir / "outbox").string();
    config.uploadDir = (dir / "uploads").string();
    config.eventLoops = 2;
    config.requestWorkers = 4;
    config.passwordCost = Brindle::Server::PasswordHasher::MinimumCost();
    std::filesystem::create_directories(config.mediaDir);
    // Runs after all defaults, so a test can override each of them, and before anything is opened.
    // The media folder was created just above, so a test that points mediaDir elsewhere has to
    // create that folder itself.
    if (adjust) {
        adjust(config);
    }
    m_Log = std::make_unique<Brindle::Server::ServerLog>([this](const std::string& line) {
        std::lock_guard lock(m_LogMutex);
        m_LogLines.push_back(line);
    });
    store = Brindle::Server::StoreFactory::Open(config, *m_Log);
    m_Server = std::make_unique<Brindle::Server::ApiServer>(config, *store, clock, *m_Log);
    std::string error;
    if (!m_Server->Start(error)) {
        // The destructor does not run for an object whose constructor throws, so the cleanup is
        // repeated here. Server and store go first, so that nothing still uses the directory when
        // it is deleted.
        m_Server.reset();
        store.reset();
        postgres.reset();
        // The error_code overload reports failure without throwing, so the exception that leaves
        // here is the one with the reason for the failed start.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        throw std::runtime_error("the test server cannot start: " + error);
    }
    port = m_Server->Port();
    // Created directly through the token service, not over HTTP. WithClient sends this id and
    // secret.
    client = m_Server->Tokens().CreateClient("tests");
}

std::unique_ptr<Brindle::Server::Store> TestBackEnd::OpenAnotherStore() const {
    return Brindle::Server::StoreFactory::Open(config, *m_Log);
}

// The server goes before the store it works on. Resetting an empty pointer does nothing, so the
// destructor can call this again after a test has. Afterwards store and m_Server are null, which
// rules out NewClient and direct store access, while dir and config stay usable.
void TestBackEnd::Stop() {
    m_Server.reset();
    store.reset();
}

TestBackEnd::~TestBackEnd() {
    Stop();
    postgres.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Every request helper calls this anew, so each request travels on its own connection and parallel
// calls share no client object.
httplib::Client TestBackEnd::Http() const {
    httplib::Client http("127.0.0.1", port);
    http.set_connection_timeout(5, 0);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    return http;
}

httplib::Result TestBackEnd::PostForm(const std::string& path, const Form& form,
                                      const std::string& bearer) const {
    httplib::Headers headers;
    if (!bearer.empty()) {
        headers.emplace("Authorization", "Bearer " + bearer);
    }
    // Names and values are percent-encoded separately and joined with & from the second field on:
    // {"name", "x"}, {"email", "a@b"} becomes name=x&email=a%40b.
    std::string body;
    for (const auto& [name, value] : form) {
        body += (body.empty() ? "" : "&") + httplib::detail::encode_query_param(name) + "=" +
                httplib::detail::encode_query_param(value);
    }
    return Http().Post(path, headers, body, "application/x-www-form-urlencoded");
}

TestBackEnd::Form TestBackEnd::WithClient(Form form) const {
    form.emplace_back("client_id", client.id);
    form.emplace_back("client_secret", client.secret);
    return form;
}

httplib::Result TestBackEnd::Get(const std::string& path, const std::string& bearer) const {
    httplib::Headers headers;
    if (!bearer.empty()) {
        headers.emplace("Authorization", "Bearer " + bearer);
    }
    return Http().Get(path, headers);
}

httplib::Result TestBackEnd::PostRaw(const std::string& path, const std::string& body,
                                     const std::string& contentType,
                                     const std::string& bearer) const {
    httplib::Headers headers;
    if (!bearer.empty()) {
        headers.emplace("Authorization", "Bearer " + bearer);
    }
    return Http().Post(path, headers, body, contentType.c_str());
}

// The ASSERT lines leave only this function, so after a failure the calling test goes on unless it
// checks for that itself. The code comes from the newest mail, so two accounts must not be created
// at the same time on one back end.
void TestBackEnd::CreateAccount(const std::string& username, const std::string& password,
                                const std::string& email) {
    const auto registered = PostForm("/api/v2/account/register", WithClient({{"username", username},
                                                                             {"password", password},
                                                                             {"email", email},
                                                                             {"name", username}}));
    ASSERT_TRUE(HasStatus(registered, 200));
    const auto confirmed = PostForm(
        "/api/v2/account/confirm",
        WithClient({{"username", username}, {"password", password}, {"token", LastMailCode()}}));
    ASSERT_TRUE(HasStatus(confirmed, 200));
}

TestBackEnd::Tokens TestBackEnd::SignIn(const std::string& username,
                                        const std::string& password) const {
    const auto answer = PostForm(
        "/oauth/v2/token",
        WithClient({{"grant_type", "password"}, {"username", username}, {"password", password}}));
    // ASSERT needs a void function, so a wrong status is recorded here and the function carries
    // on. A key missing from the JSON object gives an empty token.
    EXPECT_TRUE(HasStatus(answer, 200));
    const Json body = ParseJson(answer);
    return {body.value("access_token", ""), body.value("refresh_token", "")};
}

TestBackEnd::Tokens TestBackEnd::SignedInUser(const std::string& username) {
    CreateAccount(username, "Secret1", username + "@example.org");
    return SignIn(username, "Secret1");
}

Brindle::Server::TokenService::Client TestBackEnd::NewClient() {
    return m_Server->Tokens().CreateClient("another client");
}

std::vector<std::string> TestBackEnd::Mails() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code a missing outbox folder gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(config.outboxDir, ec)) {
        if (entry.path().extension() == ".eml") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified. Sorting by path gives the oldest-first order as long as the
    // file names sort by age.
    std::sort(files.begin(), files.end());
    std::vector<std::string> mails;
    for (const auto& file : files) {
        mails.push_back(ReadFile(file));
    }
    return mails;
}

std::string TestBackEnd::LastMailCode() const {
    const auto mails = Mails();
    if (mails.empty()) {
        return {};
    }
    static const std::regex kCodeLine("\r\n([0-9]{6})\r\n");
    std::smatch match;
    return std::regex_search(mails.back(), match, kCodeLine) ? match[1].str() : std::string{};
}

std::string TestBackEnd::LogText() const {
    std::lock_guard lock(m_LogMutex);
    std::string text;
    for (const auto& line : m_LogLines) {
        text += line + "\n";
    }
    return text;
}

TestBackEnd::Json TestBackEnd::ParseJson(const httplib::Result& result) {
    if (!result) {
        return Json();
    }
    // The false argument turns exceptions off: malformed text gives a discarded value, whereas a
    // missing answer gives null above.
    return Json::parse(result->body, nullptr, false);
}

} // namespace ServerTests
