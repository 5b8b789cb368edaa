#include "core/SqliteStore.h"
#include "core/Secrets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace ServerTests {
namespace {

using Brindle::Server::SqliteStore;
using Brindle::Server::Store;

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("brindle-store-test-" + Brindle::Server::Secrets::RandomHex(6));
        std::filesystem::create_directories(dir);
        file = (dir / "store.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static Store::Account Account(const std::string& username, const std::string& email) {
        Store::Account account;
        account.username = username;
        account.email = email;
        account.passwordHash = "$argon2id$placeholder";
        return account;
    }

    std::filesystem::path dir;
    std::string file;
};

TEST_F(SqliteStoreTest, NewFileGetsTheLatestSchemaAndKeepsDataAcrossOpens) {
    std::int64_t id = 0;
    {
        SqliteStore store(file);
        EXPECT_EQ(store.SchemaVersion(), SqliteStore::LatestSchemaVersion());
        ASSERT_EQ(store.CreateAccount(Account("Alice", "alice@example.org"), id),
                  Store::CreateResult::Created);
    }
    SqliteStore reopened(file);
    EXPECT_EQ(reopened.SchemaVersion(), SqliteStore::LatestSchemaVersion());
    const auto account = reopened.FindAccountByUsername("alice");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, id);
    EXPECT_EQ(account->email, "alice@example.org");
}

TEST_F(SqliteStoreTest, UserNamesAndAddressesAreUniqueRegardlessOfCase) {
    SqliteStore store(file);
    std::int64_t id = 0;
    ASSERT_EQ(store.CreateAccount(Account("Alice", "alice@example.org"), id),
              Store::CreateResult::Created);
    EXPECT_EQ(store.CreateAccount(Account("ALICE", "other@example.org"), id),
              Store::CreateResult::UsernameTaken);
    EXPECT_EQ(store.CreateAccount(Account("Bob", "Alice@Example.ORG"), id),
              Store::CreateResult::EmailTaken);
    EXPECT_TRUE(store.FindAccountByEmail("ALICE@example.org"));
}

TEST_F(SqliteStoreTest, NewerSchemaIsRefusedUntouched) {
    { SqliteStore store(file); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string pragma =
        "PRAGMA user_version=" + std::to_string(SqliteStore::LatestSchemaVersion() + 1);
    ASSERT_EQ(sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    try {
        SqliteStore store(file);
        FAIL() << "a newer schema was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST_F(SqliteStoreTest, FileThatIsNoDatabaseIsAClearError) {
    {
        std::ofstream garbage(file, std::ios::binary);
        for (int i = 0; i < 4096; ++i) {
            garbage.put(static_cast<char>((i * 37) & 0xff));
        }
    }
    EXPECT_THROW(SqliteStore store(file), std::runtime_error);
    EXPECT_THROW(SqliteStore store((dir / "missing-folder" / "store.db").string()),
                 std::runtime_error);
}

} // namespace
} // namespace ServerTests
