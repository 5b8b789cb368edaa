// What only the SQLite store has: a file. The behaviour every store shares
// is tested in StoreTest.
#include "core/SqliteStore.h"
#include "core/Secrets.h"
#include "core/StoreSchema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace ServerTests {
namespace {

using Brindle::Server::SqliteStore;
using Brindle::Server::Store;
using Brindle::Server::StoreSchema;

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("brindle-store-test-" + Brindle::Server::Secrets::RandomHex(6));
        std::filesystem::create_directories(dir);
        file = (dir / "store.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    std::string file;
};

// A file written by a server of schema version 2 (before rate limits moved
// into the database) opens with its data and gains the later steps.
TEST_F(SqliteStoreTest, FileOfAnOlderVersionIsMigratedKeepingItsData) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (int version = 1; version <= 2; ++version) {
        ASSERT_EQ(sqlite3_exec(db, StoreSchema::Step(version, StoreSchema::Dialect::Sqlite),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA user_version=2; INSERT INTO accounts (username, email, "
                           "password_hash, created_at) VALUES ('Old', 'old@example.org', 'h', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    SqliteStore store(file);
    EXPECT_EQ(store.SchemaVersion(), StoreSchema::LatestVersion());
    EXPECT_TRUE(store.FindAccountByUsername("old"));
    store.RecordRateEvent({"rule", 1, 60, 60}, "key", 100);
    EXPECT_EQ(store.RateLockedUntil("rule", "key"), 160);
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
