/*
 * Runs the brindle-server program as a separate process and judges it from outside, by its exit
 * status, its log, the files it writes and its answers over HTTP or HTTPS. Each test works in its
 * own temporary folder. Arguments() builds a working command line that tests extend or alter. The
 * app settings file doubles as the ready signal: tests wait for it, then read the address and
 * client from it, while its absence shows that a start failed.
 */
#include "server/ServerProcess.h"
#include "server/TestBackEnd.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ServerTests {
namespace {

using Json = nlohmann::ordered_json;
using TestSupport::WriteSelfSignedCertificate;

// With exceptions turned off, a missing or malformed file gives a discarded value, so is_object()
// is false and the test fails with a plain assertion.
Json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Json::parse(in, nullptr, false);
}

class ServerCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's
        // folders. A leftover folder of the same name is cleared first.
        dir = std::filesystem::temp_directory_path() /
              ("brindle-server-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<std::string> Arguments(const std::filesystem::path& settings) const {
        // The order matters to callers: BusyPortIsReportedAndTheServerExits replaces index 3, the
        // listen address. Port 0 lets the system choose a free port, which the settings file then
        // reveals.
        return {"--db",
                (dir / "server.db").string(),
                "--listen",
                "127.0.0.1:0",
                "--media-dir",
                (dir / "media").string(),
                "--outbox",
                (dir / "outbox").string(),
                "--password-cost",
                "min",
                "--write-app-settings",
                settings.string()};
    }

    std::filesystem::path dir;
};

TEST_F(ServerCommandLineTest, WritesTheAppSettingsOnceListeningWithAFreshClient) {
    // The "settings" folder does not exist yet, so the server has to create it.
    const auto settingsFile = dir / "settings" / "AppSettings.json";
    ServerProcess server(Arguments(settingsFile), dir / "server.log");
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitForFile(settingsFile, 20)) << server.Log();
    const Json settings = ReadJson(settingsFile);
    ASSERT_TRUE(settings.is_object());
    // The fields of the app's settings asset, the ones the server does not set kept.
    EXPECT_EQ(settings.value("LocalisationDictionaryResourcesPath", ""), "localisation/");
    EXPECT_EQ(settings.value("DefaultLocalisationLanguageCulture", ""), "en-GB");
    const std::string host = settings.value("RestHost", "");
    const std::string clientId = settings.value("ApiKey", "");
    const std::string secret = settings.value("SecretAppID", "");
    // rfind with position 0 tests only the start of the string, so this is a prefix check.
    ASSERT_EQ(host.rfind("http://127.0.0.1:", 0), 0u) << host;
    ASSERT_GE(clientId.size(), 16u);
    ASSERT_GE(secret.size(), 32u);
    // The file holds the client secret, so only its owner may read or write it. The mask limits
    // the comparison to the permission bits.
    EXPECT_EQ(std::filesystem::status(settingsFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The server already listens at the written address and knows the client.
    httplib::Client http(host);
    http.set_connection_timeout(5, 0);
    // The secret is percent-encoded because a character such as '+' or '&' would otherwise change
    // the form's meaning.
    const std::string form = "username=reader&password=Secret1&email=reader%40example.org&name=R"
                             "&client_id=" +
                             clientId +
                             "&client_secret=" + httplib::detail::encode_query_param(secret);
    const auto registered =
        http.Post("//api/v2/account/register", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(HasStatus(registered, 200));
    // The user, password and client id are right, so the 401 can only be due to the wrong client
    // secret.
    const auto wrongClient =
        http.Post("/oauth/v2/token",
                  "grant_type=password&username=reader&password=Secret1&client_id=" + clientId +
                      "&client_secret=nope",
                  "application/x-www-form-urlencoded");
    EXPECT_TRUE(HasStatus(wrongClient, 401));

    EXPECT_EQ(server.Stop(), 0);
    const std::string log = server.Log();
    EXPECT_NE(log.find("app settings written"), std::string::npos) << log;
    EXPECT_EQ(log.find(secret), std::string::npos) << "the client secret reached the log";
    EXPECT_EQ(log.find("Secret1"), std::string::npos) << "a password reached the log";

    // Every start issues a new client.
    std::filesystem::remove(settingsFile);
    ServerProcess again(Arguments(settingsFile), dir / "again.log");
    ASSERT_TRUE(again.WaitForFile(settingsFile, 20)) << again.Log();
    const Json second = ReadJson(settingsFile);
    EXPECT_NE(second.value("ApiKey", ""), clientId);
    EXPECT_NE(second.value("SecretAppID", ""), secret);
    EXPECT_EQ(again.Stop(), 0);
}

TEST_F(ServerCommandLineTest, RefusesBadOptionsWithUsage) {
    // The first entry spells out its type because the element type of the list is deduced from it.
    // The rows cover bad values, an unknown option, an option without its value, and a certificate
    // without its key.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--listen", "nowhere"},
          {"--frobnicate"},
          {"--db"},
          {"--tls-cert", "only-the-cert.pem"},
          {"--password-cost", "huge"},
          {"--hashes", "0"},
          {"--change-poll-ms", "-1"}}) {
        ServerProcess server(arguments, dir / "bad.log");
        ASSERT_TRUE(server.Started());
        // No argument names this path, so the file cannot appear; the call only gives the process
        // time to exit by itself.
        EXPECT_FALSE(server.WaitForFile(dir / "never", 10));
        // Bad usage ends with status 2, which sets it apart from the status 1 of a failed start in
        // the tests below.
        EXPECT_EQ(server.Stop(), 2) << arguments[0];
        EXPECT_NE(server.Log().find("Usage: brindle-server"), std::string::npos) << arguments[0];
    }
}

TEST_F(ServerCommandLineTest, BusyPortIsReportedAndTheServerExits) {
    // A back end inside the test process holds the port that the second server is then told to
    // use.
    TestBackEnd running;
    auto arguments = Arguments(dir / "settings.json");
    arguments[3] = "127.0.0.1:" + std::to_string(running.port);
    ServerProcess server(arguments, dir / "busy.log");
    // The settings file must not appear, since it would tell the app to use an address this server
    // does not have.
    EXPECT_FALSE(server.WaitForFile(dir / "settings.json", 10));
    EXPECT_EQ(server.Stop(), 1);
    EXPECT_NE(server.Log().find("cannot listen"), std::string::npos) << server.Log();
}

TEST_F(ServerCommandLineTest, DamagedDatabaseIsReportedAndTheServerExits) {
    {
        // The inner scope closes the stream, so all 8192 bytes are on disk before the server opens
        // the file. They lack the header that SQLite expects.
        std::ofstream garbage(dir / "server.db", std::ios::binary);
        garbage << std::string(8192, '\x5a');
    }
    ServerProcess server(Arguments(dir / "settings.json"), dir / "damaged.log");
    EXPECT_FALSE(server.WaitForFile(dir / "settings.json", 10));
    EXPECT_EQ(server.Stop(), 1);
    EXPECT_NE(server.Log().find("error: "), std::string::npos) << server.Log();
    EXPECT_EQ(std::filesystem::file_size(dir / "server.db"), 8192u) << "the file is left as it was";
}

TEST_F(ServerCommandLineTest, ClientsLeavingMidDownloadDoNotStopTheServer) {
    ASSERT_TRUE(WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem"));
    std::filesystem::create_directories(dir / "media");
    {
        std::ofstream video(dir / "media" / "big.mp4", std::ios::binary);
        // 32 << 20 is 33554432 bytes, large enough that the server still has data to send when the
        // client leaves.
        video << std::string(32 << 20, 'v');
    }
    const auto settingsFile = dir / "settings.json";
    auto arguments = Arguments(settingsFile);
    arguments.insert(arguments.end(), {"--tls-cert", (dir / "cert.pem").string(), "--tls-key",
                                       (dir / "key.pem").string()});
    ServerProcess server(arguments, dir / "tls.log");
    ASSERT_TRUE(server.WaitForFile(settingsFile, 20)) << server.Log();
    const std::string host = ReadJson(settingsFile).value("RestHost", "");
    ASSERT_EQ(host.rfind("https://127.0.0.1:", 0), 0u) << host;
    const int port = std::stoi(host.substr(host.rfind(':') + 1));
    // Builds a new client for each request, so each download has its own connection, closed when
    // the temporary is destroyed. The self-signed certificate serves as its own authority, which
    // lets verification stay on.
    const auto client = [&] {
        auto https = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        https->set_ca_cert_path((dir / "cert.pem").c_str());
        https->enable_server_certificate_verification(true);
        return https;
    };
    for (int i = 0; i < 3; ++i) {
        // Takes the first bytes, then hangs up while the server is still sending.
        std::size_t received = 0;
        const auto partial = client()->Get("/media/big.mp4", [&](const char*, std::size_t n) {
            received += n;
            // Returning false makes httplib abandon the transfer, so the first chunk that brings
            // the total to 100000 bytes or more ends it and the result holds an error.
            return received < 100000;
        });
        EXPECT_FALSE(partial);
        EXPECT_GE(received, 1u);
    }
    // A 404 for an absent file is enough here: it shows that the process survived three broken
    // connections and still answers over TLS.
    const auto whole = client()->Get("/media/missing.jpg");
    ASSERT_TRUE(HasStatus(whole, 404)) << server.Log();
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

} // namespace
} // namespace ServerTests
