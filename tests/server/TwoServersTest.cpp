// Two brindle-server processes on one PostgreSQL database, as behind one
// address: what they share is decided by the database, so a refresh token
// rotates once, a code confirms once and failed sign-ins count together
// whichever process they reach.
#include "server/PostgresTestDatabase.h"
#include "server/ServerProcess.h"
#include "server/TestBackEnd.h"

#include "core/Secrets.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <barrier>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace ServerTests {
namespace {

using Json = nlohmann::json;

// Each test starts two server processes on one database and one temporary directory, then talks to
// them over HTTP as a client would. SetUp must start them in turn, because the first Start stores
// the client credentials that Post appends to every form. Accounts are registered on the first
// server and their codes read from its outbox; sign-ins, confirmations and token renewals then go
// to either server or, through BothAtOnce, to both together. The tests judge the outcome from
// statuses and reply bodies alone.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One running server as the tests see it. The host stays empty until Start has read it from the
// settings file the process writes. The outbox belongs to this server alone, so a code has to be
// looked up at the server that took the registration.
struct Server {
    std::unique_ptr<ServerProcess> process;
    std::string host; // http://127.0.0.1:port
    std::filesystem::path outbox;
};

class TwoServersTest : public ::testing::Test {
protected:
    // A skip returns from here with the database and both processes still null and the directory
    // path empty. TearDown runs all the same and has to cope with that state.
    void SetUp() override {
        if (!PostgresTestDatabase::ServerUrl()) {
            GTEST_SKIP() << PostgresTestDatabase::kSkipMessage;
        }
        ASSERT_TRUE(Brindle::Server::Secrets::Initialise());
        database = std::make_unique<PostgresTestDatabase>();
        // The random suffix gives each test its own directory, so runs going on at the same time
        // do not mix their key files and outboxes.
        dir = std::filesystem::temp_directory_path() /
              ("brindle-two-servers-" + Brindle::Server::Secrets::RandomHex(6));
        std::filesystem::create_directories(dir / "media");
        // One after the other: the first makes the shared code key file.
        for (std::size_t i = 0; i < servers.size(); ++i) {
            // A failed assertion inside Start returns only from Start, so the loop goes on to the
            // next server. The failure is still fatal for the test, and its body is not run.
            Start(servers[i], "server" + std::to_string(i));
        }
    }

    void TearDown() override {
        // The processes go before the directory they were given to work in, and before the
        // database, which lives until the fixture itself is destroyed.
        for (Server& server : servers) {
            server.process.reset();
        }
        // With an error code the removal reports a problem instead of throwing, so a file that
        // cannot be deleted does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Both servers get the same database, media, upload and code key paths, while outbox, settings
    // file and log carry the server's own name. Port 0 lets the system pick a free port, so the
    // real address is known only once the process has written its settings file, which is why the
    // wait comes before the read.
    void Start(Server& server, const std::string& name) {
        const auto settings = dir / (name + ".json");
        server.outbox = dir / ("outbox-" + name);
        server.process =
            std::make_unique<ServerProcess>(std::vector<std::string>{"--db",
                                                                     database->Url(),
                                                                     "--listen",
                                                                     "127.0.0.1:0",
                                                                     "--media-dir",
                                                                     (dir / "media").string(),
                                                                     "--upload-dir",
                                                                     (dir / "uploads").string(),
                                                                     "--code-key",
                                                                     (dir / "code-key").string(),
                                                                     "--outbox",
                                                                     server.outbox.string(),
                                                                     "--password-cost",
                                                                     "min",
                                                                     "--workers",
                                                                     "8",
                                                                     "--db-connections",
                                                                     "4",
                                                                     "--write-app-settings",
                                                                     settings.string()},
                                            dir / (name + ".log"));
        ASSERT_TRUE(server.process->WaitForFile(settings, 30)) << server.process->Log();
        const Json written = Json::parse(ReadFile(settings), nullptr, false);
        server.host = written.value("RestHost", "");
        // The request paths begin with a slash and the client wants only scheme, host and port, so
        // a host ending in ":8080/" is cut to ":8080".
        while (!server.host.empty() && server.host.back() == '/') {
            server.host.pop_back();
        }
        if (clientId.empty()) {
            // The first server's client: the second knows it from the database.
            clientId = written.value("ApiKey", "");
            clientSecret = written.value("SecretAppID", "");
        }
    }

    // The form is taken by value, so adding the credentials leaves the caller's list alone.
    // BothAtOnce depends on this, as its two threads pass the same list. A new client for each
    // call also means that no connection is shared between threads.
    httplib::Result Post(const Server& server, const std::string& path,
                         std::vector<std::pair<std::string, std::string>> form) const {
        form.emplace_back("client_id", clientId);
        form.emplace_back("client_secret", clientSecret);
        std::string body;
        for (const auto& [name, value] : form) {
            // Names and values are encoded so that a "&" or "=" inside a value cannot split the
            // form; the "@" of an e-mail, for example, goes out as %40. The separator is left out
            // only before the first pair.
            body += (body.empty() ? "" : "&") + httplib::detail::encode_query_param(name) + "=" +
                    httplib::detail::encode_query_param(value);
        }
        httplib::Client http(server.host);
        // With these limits a server that hangs gives an empty result, which the callers count as
        // a failure, instead of blocking the test for good.
        http.set_connection_timeout(5, 0);
        http.set_read_timeout(20, 0);
        return http.Post(path, body, "application/x-www-form-urlencoded");
    }

    // The same request to both servers at once; their statuses.
    std::array<int, 2> BothAtOnce(const std::string& path,
                                  const std::vector<std::pair<std::string, std::string>>& form,
                                  std::array<std::string, 2>* bodies = nullptr) const {
        std::array<int, 2> statuses{0, 0};
        // Neither thread sends before both have arrived. Without the barrier the first request
        // could be answered before the second thread had started, and there would be no race to
        // test.
        std::barrier start(2);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < 2; ++i) {
            // The index is captured by copy because the loop changes it while the threads run.
            // Each thread writes only the array elements at its own index, so no lock is needed.
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                const auto answer = Post(servers[i], path, form);
                // A request that got no HTTP answer is recorded as -1, which cannot be mistaken
                // for a real status.
                statuses[i] = answer ? answer->status : -1;
                if (answer && bodies != nullptr) {
                    (*bodies)[i] = answer->body;
                }
            });
        }
        // The threads hold references to local variables, so both must have ended before the
        // statuses are returned.
        for (auto& thread : threads) {
            thread.join();
        }
        return statuses;
    }

    // Takes the mail whose path sorts last as the newest, so it relies on the outbox naming its
    // files in the order they are written. The code is six digits alone on a line between CRLF
    // line ends. With no mail, or no such line, the result is an empty string.
    std::string LastCode(const Server& server) const {
        std::vector<std::filesystem::path> mails;
        for (const auto& entry : std::filesystem::directory_iterator(server.outbox)) {
            mails.push_back(entry.path());
        }
        std::sort(mails.begin(), mails.end());
        static const std::regex kCodeLine("\r\n([0-9]{6})\r\n");
        std::smatch match;
        // The text needs a name of its own because the match keeps iterators into it, which must
        // stay valid until the code is copied out.
        const std::string text = mails.empty() ? std::string() : ReadFile(mails.back());
        return std::regex_search(text, match, kCodeLine) ? match[1].str() : std::string();
    }

    // Registration always goes to the first server, so the confirmation code is always found in
    // that server's outbox.
    void Register(const std::string& username) {
        ASSERT_TRUE(HasStatus(Post(servers[0], "/api/v2/account/register",
                                   {{"username", username},
                                    {"password", "Secret1"},
                                    {"email", username + "@example.org"},
                                    {"name", username}}),
                              200));
    }

    // Gives back the refresh token, or an empty string when there was no answer or the reply holds
    // no token. A different status is reported without stopping the test, so callers that need the
    // token check it themselves.
    std::string SignIn(const Server& server, const std::string& username,
                       const std::string& password, int status = 200) const {
        const auto answer =
            Post(server, "/oauth/v2/token",
                 {{"grant_type", "password"}, {"username", username}, {"password", password}});
        EXPECT_TRUE(HasStatus(answer, status));
        return answer ? Json::parse(answer->body, nullptr, false).value("refresh_token", "") : "";
    }

    // Declared before the servers and therefore destroyed after them, so the database object
    // outlives the processes that use it.
    std::unique_ptr<PostgresTestDatabase> database;
    std::filesystem::path dir;
    std::array<Server, 2> servers;
    std::string clientId;
    std::string clientSecret;
};

// The loser reads the account either before the winner confirmed it (a
// spent code: 400) or after (already confirmed: 200); only one of them may
// spend the code.
TEST_F(TwoServersTest, OneCodeSentToBothConfirmsOnce) {
    // Who wins depends on timing, so the race is run five times. Each round needs a new user
    // because an account can be confirmed only once.
    for (int round = 0; round < 5; ++round) {
        const std::string username = "coder" + std::to_string(round);
        Register(username);
        const std::string code = LastCode(servers[0]);
        ASSERT_EQ(code.size(), 6u);
        std::array<std::string, 2> bodies;
        const auto statuses =
            BothAtOnce("/api/v2/account/confirm",
                       {{"username", username}, {"password", "Secret1"}, {"token", code}}, &bodies);
        int spent = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            // Both servers may answer 200, so the status does not tell who spent the code. Only
            // the text of the reply does.
            const bool confirmedHere =
                bodies[i].find("The account is confirmed.") != std::string::npos;
            spent += confirmedHere ? 1 : 0;
            // The loser may show either of the two allowed outcomes. Any other status, or -1 for
            // no answer, fails here with the body printed.
            EXPECT_TRUE(confirmedHere || statuses[i] == 400 ||
                        bodies[i].find("already confirmed") != std::string::npos)
                << statuses[i] << " " << bodies[i];
        }
        EXPECT_EQ(spent, 1) << "round " << round << ": " << bodies[0] << " " << bodies[1];
    }
}

// The loser of each race is a replay, which ends the session: the winner's
// new refresh token is refused afterwards on either server.
TEST_F(TwoServersTest, OneRefreshTokenSentToBothRotatesOnceAndEndsTheSession) {
    Register("rotor");
    ASSERT_TRUE(HasStatus(
        Post(servers[1], "/api/v2/account/confirm",
             {{"username", "rotor"}, {"password", "Secret1"}, {"token", LastCode(servers[0])}}),
        200));
    // Each round signs in afresh because the round before ended its session. The even rounds get
    // their token from the first server and the odd ones from the second, so neither is always the
    // issuer.
    for (int round = 0; round < 10; ++round) {
        const std::string refresh = SignIn(servers[round % 2], "rotor", "Secret1");
        ASSERT_FALSE(refresh.empty());
        std::array<std::string, 2> bodies;
        const auto statuses =
            BothAtOnce("/oauth/v2/token",
                       {{"grant_type", "refresh_token"}, {"refresh_token", refresh}}, &bodies);
        // Statuses of 200 and 400 count as one success; 200 twice would mean that the token was
        // rotated on both servers. The check is fatal because the winner's index below makes sense
        // only with a single winner.
        ASSERT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1)
            << "round " << round << ": " << statuses[0] << " " << statuses[1];
        const std::size_t winner = statuses[0] == 200 ? 0 : 1;
        EXPECT_EQ(statuses[1 - winner], 400) << "round " << round;
        const std::string renewed =
            Json::parse(bodies[winner], nullptr, false).value("refresh_token", "");
        ASSERT_FALSE(renewed.empty());
        // The new token goes to the server that did not issue it, so a refusal shows that the end
        // of the session is seen across both processes.
        EXPECT_TRUE(HasStatus(Post(servers[1 - winner], "/oauth/v2/token",
                                   {{"grant_type", "refresh_token"}, {"refresh_token", renewed}}),
                              400))
            << "round " << round << ": the replay ended the session";
    }
}

TEST_F(TwoServersTest, FailedSignInsOnBothServersLockTheAccountAtTheSharedLimit) {
    Register("guarded");
    ASSERT_TRUE(HasStatus(
        Post(servers[0], "/api/v2/account/confirm",
             {{"username", "guarded"}, {"password", "Secret1"}, {"token", LastCode(servers[0])}}),
        200));
    // The default limit is five failures per user name; three reach one
    // server and two the other, so neither would lock on its own count.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Attempts 0, 2 and 4 go to the first server, 1 and 3 to the second. The fifth failure
        // still gets the plain 400; the lock shows only from the next attempt on.
        SignIn(servers[static_cast<std::size_t>(attempt % 2)], "guarded",
               "Wrong" + std::to_string(attempt), 400);
    }
    // The password is now the right one, so 429 shows that the lock is applied even to a correct
    // sign-in, and on both servers.
    SignIn(servers[0], "guarded", "Secret1", 429);
    SignIn(servers[1], "guarded", "Secret1", 429);
}

} // namespace
} // namespace ServerTests
