#include "core/SqliteStore.h"
#include "core/Secrets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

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

// A second process on the same file learns of the first one's changes only
// through the marks, so each kind of change must raise its own mark, and
// reading must raise none.
TEST_F(SqliteStoreTest, ChangesRaiseTheirMarksForEveryStoreOnTheFile) {
    SqliteStore writer(file);
    SqliteStore other(file);
    std::int64_t id = 0;
    ASSERT_EQ(writer.CreateAccount(Account("Alice", "alice@example.org"), id),
              Store::CreateResult::Created);
    const Store::Token access{"a1", Store::TokenKind::Access, id, "client", "s1", 4'000'000'000,
                              false};
    const Store::Token refresh{"r1", Store::TokenKind::Refresh, id, "client", "s1", 4'000'000'000,
                               false};
    writer.InsertToken(access);
    writer.InsertToken(refresh);
    EXPECT_EQ(other.ReadChangeMarks(), (Store::ChangeMarks{0, 0}));
    EXPECT_EQ(writer.LocalChanges(), 0);

    struct Step {
        const char* what;
        std::function<void()> change;
        Store::ChangeMarks after;
    };
    Store::Shop shop;
    shop.id = 7;
    Store::Product product;
    product.id = 3;
    const std::vector<Step> steps{
        {"shop upsert", [&] { writer.UpsertShop(shop); }, {1, 0}},
        {"product upsert", [&] { writer.UpsertProduct(product); }, {2, 0}},
        {"reads",
         [&] { writer.ListProducts(), writer.FindToken("a1"), writer.ListShops(); },
         {2, 0}},
        {"rotation",
         [&] {
             EXPECT_TRUE(writer.RotateRefreshToken(
                 "r1", {"a2", Store::TokenKind::Access, id, "client", "s1", 4'000'000'000, false},
                 {"r2", Store::TokenKind::Refresh, id, "client", "s1", 4'000'000'000, false}));
         },
         {2, 1}},
        {"replayed rotation",
         [&] { EXPECT_FALSE(writer.RotateRefreshToken("r1", access, refresh)); },
         {2, 1}},
        {"sign-out", [&] { writer.RevokeSession("s1"); }, {2, 2}},
        {"password change", [&] { writer.RevokeAccountSessions(id, ""); }, {2, 3}},
    };
    std::int64_t local = 0;
    for (const Step& step : steps) {
        const Store::ChangeMarks before = other.ReadChangeMarks();
        step.change();
        const Store::ChangeMarks after = other.ReadChangeMarks();
        EXPECT_EQ(after, step.after) << step.what;
        local += after == before ? 0 : 1;
        EXPECT_EQ(writer.LocalChanges(), local) << step.what;
        EXPECT_EQ(other.LocalChanges(), 0) << step.what;
    }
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
