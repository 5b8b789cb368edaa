/*
 * Checks that secrets handled by the server do not end up in readable form in its log or its
 * SQLite files. One account is registered, confirmed, signed in, refreshed and given new passwords
 * twice, and each secret sent or received on the way is added to a list. The steps depend on each
 * other, as codes come from the latest mail and tokens from the previous answer. At the end the
 * back end is stopped and the log and raw database bytes are searched for the whole list.
 */
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ServerTests {
namespace {

// A file that cannot be opened yields an empty string, so a missing side file of the database does
// no harm.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Walks an account through every call that handles a secret, then looks for
// each secret in the log and in the database files.
TEST(SecretKeepingTest, NoPasswordTokenCodeOrClientSecretInTheLogOrTheDatabase) {
    // The database must be a file here, because its bytes are read from disk at the end.
    TestBackEnd backEnd(TestBackEnd::Database::SqliteFile);
    std::vector<std::string> secrets{backEnd.client.secret, "Initial1", "Changed2", "Renewed3"};
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/account/register",
                                           backEnd.WithClient({{"username", "keeper"},
                                                               {"password", "Initial1"},
                                                               {"email", "keeper@example.org"}})),
                          200));
    // The code has to be fetched before another mail goes out. It is pushed last so that
    // secrets.back() is the confirmation token in the next request.
    secrets.push_back(backEnd.LastMailCode());
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/account/confirm",
                                           backEnd.WithClient({{"username", "keeper"},
                                                               {"password", "Initial1"},
                                                               {"token", secrets.back()}})),
                          200));
    // A failed sign-in logs nothing of what was tried.
    ASSERT_TRUE(HasStatus(
        backEnd.PostForm("/oauth/v2/token", backEnd.WithClient({{"grant_type", "password"},
                                                                {"username", "keeper"},
                                                                {"password", "Guessed9"}})),
        400));
    secrets.push_back("Guessed9");
    auto tokens = backEnd.SignIn("keeper", "Initial1");
    // Both token pairs are searched for, so this one is saved before the refresh overwrites the
    // variable.
    secrets.insert(secrets.end(), {tokens.access, tokens.refresh});
    const auto refreshed = backEnd.PostForm(
        "/oauth/v2/token",
        backEnd.WithClient({{"grant_type", "refresh_token"}, {"refresh_token", tokens.refresh}}));
    ASSERT_TRUE(HasStatus(refreshed, 200));
    const auto body = TestBackEnd::ParseJson(refreshed);
    // A missing field becomes an empty string, which the length check in the final loop catches.
    tokens = {body.value("access_token", ""), body.value("refresh_token", "")};
    secrets.insert(secrets.end(), {tokens.access, tokens.refresh});
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/account/changepassword",
                                           backEnd.WithClient({{"password", "Initial1"},
                                                               {"newpassword", "Changed2"}}),
                                           tokens.access),
                          200));
    ASSERT_TRUE(HasStatus(backEnd.Get("//api/v2/account/resetpassword?username=keeper"), 200));
    secrets.push_back(backEnd.LastMailCode());
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/account/resetpassword",
                                           backEnd.WithClient({{"username", "keeper"},
                                                               {"newpassword", "Renewed3"},
                                                               {"token", secrets.back()}})),
                          200));
    // A request URL with a secret in its query logs the path only.
    ASSERT_TRUE(backEnd.Get("//api/v2/products/en-GB?access_token=" + tokens.access));

    const std::string log = backEnd.LogText();
    ASSERT_FALSE(log.empty());
    // Stopping comes before reading, so that the server is not writing to the files while they are
    // copied.
    backEnd.Stop();
    std::string database;
    // In write-ahead mode SQLite can hold recent rows in "-wal" that are not yet in the main file,
    // so searching the main file alone could miss a secret.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        database += ReadBytes(backEnd.config.databasePath + suffix);
    }
    ASSERT_FALSE(database.empty());
    for (const std::string& secret : secrets) {
        // An empty string is found at position 0 of any text, and a very short one could match by
        // chance; this reports such a value as a failed capture instead of a leak.
        ASSERT_GE(secret.size(), 6u);
        EXPECT_EQ(log.find(secret), std::string::npos) << "in the log: " << secret;
        EXPECT_EQ(database.find(secret), std::string::npos) << "in the database: " << secret;
    }
}

} // namespace
} // namespace ServerTests
