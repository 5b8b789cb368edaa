#pragma once

#include "server/ManualClock.h"
#include "server/PostgresTestDatabase.h"

#include "core/ApiServer.h"
#include "core/ServerConfig.h"
#include "core/ServerLog.h"
#include "core/Store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ServerTests {

// A real brindle-server on a free loopback port with its own database, media,
// outbox and upload folders in a fresh temporary directory, the cheapest
// password-hash cost and a manual clock. Requests go over real HTTP. The
// database is a SQLite file, or a fresh PostgreSQL schema when
// BRINDLE_TEST_POSTGRES names a server (tests about the file ask for SQLite).
class TestBackEnd {
public:
    using Json = nlohmann::ordered_json;
    // Form fields in the order they are sent.
    using Form = std::vector<std::pair<std::string, std::string>>;

    struct Tokens {
        std::string access;
        std::string refresh;
    };

    enum class Database { Default, SqliteFile };

    // `adjust` may change the settings before the server starts.
    explicit TestBackEnd(const std::function<void(Brindle::Server::ServerConfig&)>& adjust = {});
    TestBackEnd(Database database,
                const std::function<void(Brindle::Server::ServerConfig&)>& adjust = {});
    ~TestBackEnd();
    TestBackEnd(const TestBackEnd&) = delete;
    TestBackEnd& operator=(const TestBackEnd&) = delete;

    // A client whose every call has a bounded wait.
    httplib::Client Http() const;
    // POST of a form body encoded as the app encodes it.
    httplib::Result PostForm(const std::string& path, const Form& form,
                             const std::string& bearer = {}) const;
    // The form with the client fields appended, as the app's account calls send it.
    Form WithClient(Form form) const;
    httplib::Result Get(const std::string& path, const std::string& bearer = {}) const;
    // Whatever bytes a test wants, with the given content type.
    httplib::Result PostRaw(const std::string& path, const std::string& body,
                            const std::string& contentType, const std::string& bearer = {}) const;

    // Registers and confirms an account over HTTP, reading the code from the outbox.
    void CreateAccount(const std::string& username, const std::string& password,
                       const std::string& email);
    // Password grant; fails the test when the answer is not 200.
    Tokens SignIn(const std::string& username, const std::string& password) const;
    // A confirmed account with a session, for tests that only need to be signed in.
    Tokens SignedInUser(const std::string& username = "Reader");

    // The server's database opened a second time, as another server process
    // on it would open it.
    std::unique_ptr<Brindle::Server::Store> OpenAnotherStore() const;

    // Stops serving and closes the database, leaving the files for a test to read.
    void Stop();

    // Another registered client of the same server.
    Brindle::Server::TokenService::Client NewClient();

    // The outbox messages, oldest first.
    std::vector<std::string> Mails() const;
    // The six-digit code on a line of its own in the newest mail, or empty.
    std::string LastMailCode() const;
    // Everything the server logged so far, one line per entry.
    std::string LogText() const;

    static Json ParseJson(const httplib::Result& result);

    ManualClock clock;
    std::filesystem::path dir;
    Brindle::Server::ServerConfig config;
    std::unique_ptr<PostgresTestDatabase> postgres; // when the database is PostgreSQL
    std::unique_ptr<Brindle::Server::Store> store;
    Brindle::Server::TokenService::Client client;
    int port{0};

private:
    mutable std::mutex m_LogMutex;
    std::vector<std::string> m_LogLines;
    std::unique_ptr<Brindle::Server::ServerLog> m_Log;
    std::unique_ptr<Brindle::Server::ApiServer> m_Server;
};

// Fails the test with the answer's status and body when `result` is not `status`.
::testing::AssertionResult HasStatus(const httplib::Result& result, int status);

} // namespace ServerTests
