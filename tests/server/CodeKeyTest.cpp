#include "server/TestBackEnd.h"

#include "core/AccountCodes.h"
#include "core/CodeKey.h"
#include "core/Secrets.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <sys/stat.h>

namespace ServerTests {
namespace {

using Brindle::Server::AccountCodes;
using Brindle::Server::CodeKey;
using Brindle::Server::Secrets;
using Brindle::Server::ServerConfig;

// Registers "coder" and answers the mailed confirmation code.
std::string Register(TestBackEnd& backEnd) {
    EXPECT_TRUE(HasStatus(backEnd.PostForm("/api/v2/account/register",
                                           backEnd.WithClient({{"username", "coder"},
                                                               {"password", "Secret1"},
                                                               {"email", "coder@example.org"}})),
                          200));
    return backEnd.LastMailCode();
}

std::filesystem::path KeyFile(const TestBackEnd& backEnd) {
    return CodeKey::DefaultPath(backEnd.config.databasePath);
}

TEST(CodeKeyTest, StoredCodeDigestNeedsTheKeyFile) {
    TestBackEnd backEnd(TestBackEnd::Database::SqliteFile);
    const std::string code = Register(backEnd);
    ASSERT_EQ(code.size(), 6u);
    const auto account = backEnd.store->FindAccountByUsername("coder");
    ASSERT_TRUE(account);
    const auto stored = backEnd.store->FindCode(account->id, AccountCodes::kConfirm);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->digest, Secrets::Digest(code));
    EXPECT_NE(stored->digest, Secrets::KeyedDigest(code, std::string(CodeKey::kBytes, '\0')));
    // With the key file's key, and only with it, the digest is reproduced.
    const auto key = CodeKey::LoadOrCreate(KeyFile(backEnd));
    ASSERT_TRUE(key) << key.ErrorText();
    EXPECT_EQ(key.Value().size(), CodeKey::kBytes);
    EXPECT_EQ(stored->digest, Secrets::KeyedDigest(code, key.Value()));
    // The key reaches no log line, in any form.
    std::string hex(2 * CodeKey::kBytes + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(),
                   reinterpret_cast<const unsigned char*>(key.Value().data()), key.Value().size());
    hex.pop_back();
    EXPECT_EQ(backEnd.LogText().find(hex), std::string::npos);
}

struct RestartCase {
    const char* name;
    bool sameKeyFile;
    int confirmStatus;
};

class CodeKeyRestartTest : public ::testing::TestWithParam<RestartCase> {};

// A code mailed before a restart confirms after it with the same key file;
// with another key it is only a wrong code.
TEST_P(CodeKeyRestartTest, CodeConfirmsAfterARestartOnlyWithTheSameKey) {
    TestBackEnd first(TestBackEnd::Database::SqliteFile);
    const std::string code = Register(first);
    first.Stop();
    TestBackEnd second(TestBackEnd::Database::SqliteFile, [&](ServerConfig& config) {
        config.databasePath = first.config.databasePath;
        config.outboxDir = first.config.outboxDir;
        if (GetParam().sameKeyFile) {
            config.codeKeyFile = KeyFile(first).string();
        } else {
            config.codeKeyFile = (first.dir / "other.code-key").string();
        }
    });
    EXPECT_TRUE(HasStatus(
        second.PostForm(
            "/api/v2/account/confirm",
            second.WithClient({{"username", "coder"}, {"password", "Secret1"}, {"token", code}})),
        GetParam().confirmStatus));
}

INSTANTIATE_TEST_SUITE_P(Restarts, CodeKeyRestartTest,
                         ::testing::Values(RestartCase{"SameKeyFile", true, 200},
                                           RestartCase{"OtherKeyFile", false, 400}),
                         [](const ::testing::TestParamInfo<RestartCase>& c) {
                             return std::string(c.param.name);
                         });

TEST(CodeKeyTest, DatabaseKeyAndMailsAreOwnerOnly) {
    TestBackEnd backEnd(TestBackEnd::Database::SqliteFile);
    Register(backEnd);
    std::vector<std::filesystem::path> files{
        backEnd.config.databasePath, backEnd.config.databasePath + "-wal",
        backEnd.config.databasePath + "-shm", KeyFile(backEnd)};
    for (const auto& entry : std::filesystem::directory_iterator(backEnd.config.outboxDir)) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 5u) << "one mail in the outbox";
    for (const auto& file : files) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
}

} // namespace
} // namespace ServerTests
