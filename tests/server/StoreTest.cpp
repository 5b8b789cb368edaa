// The store suite, run against every store: SQLite on a file, and
// PostgreSQL on a fresh schema when BRINDLE_TEST_POSTGRES names a server.
// Two store objects on one database stand for two server processes.
#include "server/ManualClock.h"
#include "server/PostgresTestDatabase.h"

#include "core/PostgresStore.h"
#include "core/RateLimiter.h"
#include "core/Secrets.h"
#include "core/SqliteStore.h"
#include "core/StoreSchema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ServerTests {
namespace {

using Brindle::Server::PostgresStore;
using Brindle::Server::RateLimiter;
using Brindle::Server::SqliteStore;
using Brindle::Server::Store;
using Brindle::Server::StoreSchema;

constexpr std::int64_t kFarFuture = 4'000'000'000;

Store::Account NewAccount(const std::string& username, const std::string& email) {
    Store::Account account;
    account.username = username;
    account.email = email;
    account.passwordHash = "$argon2id$placeholder";
    return account;
}

// One database and the means to open stores on it and to reach under them.
class StoreDatabase {
public:
    virtual ~StoreDatabase() = default;
    // Another store object on the same database, as another process opens it.
    virtual std::unique_ptr<Store> Open() = 0;
    // Records `version` as the schema's, as a newer server would have.
    virtual void SetSchemaVersion(int version) = 0;
};

class SqliteDatabase final : public StoreDatabase {
public:
    SqliteDatabase()
        : m_Dir(std::filesystem::temp_directory_path() /
                ("brindle-store-test-" + Brindle::Server::Secrets::RandomHex(6))) {
        std::filesystem::create_directories(m_Dir);
    }
    ~SqliteDatabase() override {
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    std::unique_ptr<Store> Open() override { return std::make_unique<SqliteStore>(File()); }
    void SetSchemaVersion(int version) override {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
        const std::string pragma = "PRAGMA user_version=" + std::to_string(version);
        EXPECT_EQ(sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

private:
    std::string File() const { return (m_Dir / "store.db").string(); }
    std::filesystem::path m_Dir;
};

class PostgresDatabase final : public StoreDatabase {
public:
    std::unique_ptr<Store> Open() override {
        return std::make_unique<PostgresStore>(m_Database.Url(), 4);
    }
    void SetSchemaVersion(int version) override {
        m_Database.Admin().Exec("UPDATE schema_version SET version = $1", {std::int64_t{version}});
    }
    PostgresTestDatabase& Database() { return m_Database; }

private:
    PostgresTestDatabase m_Database;
};

enum class Kind { Sqlite, Postgres };

class StoreTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (GetParam() == Kind::Sqlite) {
            database = std::make_unique<SqliteDatabase>();
            return;
        }
        if (!PostgresTestDatabase::ServerUrl()) {
            GTEST_SKIP() << PostgresTestDatabase::kSkipMessage;
        }
        database = std::make_unique<PostgresDatabase>();
    }

    static Store::Account Account(const std::string& username, const std::string& email) {
        return NewAccount(username, email);
    }

    static std::int64_t CreateAccount(Store& store, const std::string& username) {
        std::int64_t id = 0;
        EXPECT_EQ(store.CreateAccount(Account(username, username + "@example.org"), id),
                  Store::CreateResult::Created);
        return id;
    }

    static Store::Token Token(const std::string& digest, Store::TokenKind kind, std::int64_t id,
                              const std::string& session) {
        return {digest, kind, id, "client", session, kFarFuture, false};
    }

    // Runs `work(i)` on `threads` threads released at once; the answers in order.
    template <typename Work> static std::vector<int> AtOnce(int threads, Work work) {
        std::vector<int> answers(static_cast<std::size_t>(threads));
        std::barrier start(threads);
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i) {
            running.emplace_back([&, i] {
                start.arrive_and_wait();
                answers[static_cast<std::size_t>(i)] = work(i);
            });
        }
        for (auto& thread : running) {
            thread.join();
        }
        return answers;
    }

    static int Count(const std::vector<int>& answers, int value) {
        return static_cast<int>(std::count(answers.begin(), answers.end(), value));
    }

    std::unique_ptr<StoreDatabase> database;
};

TEST_P(StoreTest, NewDatabaseGetsTheLatestSchemaAndKeepsDataAcrossOpens) {
    std::int64_t id = 0;
    {
        const auto store = database->Open();
        EXPECT_EQ(store->SchemaVersion(), StoreSchema::LatestVersion());
        ASSERT_EQ(store->CreateAccount(Account("Alice", "alice@example.org"), id),
                  Store::CreateResult::Created);
    }
    const auto reopened = database->Open();
    EXPECT_EQ(reopened->SchemaVersion(), StoreSchema::LatestVersion());
    const auto account = reopened->FindAccountByUsername("alice");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, id);
    EXPECT_EQ(account->email, "alice@example.org");
}

// Without a lock around migration the second process would create the
// tables again and fail.
TEST_P(StoreTest, StoresOpeningAnEmptyDatabaseAtOnceMigrateItOnce) {
    std::vector<std::unique_ptr<Store>> stores(4);
    const auto opened = AtOnce(4, [&](int i) {
        try {
            stores[static_cast<std::size_t>(i)] = database->Open();
            return 1;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            return 0;
        }
    });
    ASSERT_EQ(Count(opened, 1), 4);
    for (const auto& store : stores) {
        EXPECT_EQ(store->SchemaVersion(), StoreSchema::LatestVersion());
    }
}

TEST_P(StoreTest, NewerSchemaIsRefusedUntouched) {
    { const auto store = database->Open(); }
    database->SetSchemaVersion(StoreSchema::LatestVersion() + 1);
    try {
        const auto store = database->Open();
        FAIL() << "a newer schema was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
    database->SetSchemaVersion(StoreSchema::LatestVersion());
    EXPECT_NO_THROW(database->Open());
}

TEST_P(StoreTest, UserNamesAndAddressesAreUniqueRegardlessOfCase) {
    const auto store = database->Open();
    std::int64_t id = 0;
    ASSERT_EQ(store->CreateAccount(Account("Alice", "alice@example.org"), id),
              Store::CreateResult::Created);
    EXPECT_EQ(store->CreateAccount(Account("ALICE", "other@example.org"), id),
              Store::CreateResult::UsernameTaken);
    EXPECT_EQ(store->CreateAccount(Account("Bob", "Alice@Example.ORG"), id),
              Store::CreateResult::EmailTaken);
    EXPECT_TRUE(store->FindAccountByEmail("ALICE@example.org"));
}

// Registrations of one name (or one address) from two processes at once:
// one account, and every other caller told which field was taken.
TEST_P(StoreTest, RacingRegistrationsOfOneNameHaveOneWinner) {
    const std::vector<std::shared_ptr<Store>> stores{database->Open(), database->Open()};
    constexpr int kThreads = 8;
    for (int round = 0; round < 5; ++round) {
        const std::string name = "Racer" + std::to_string(round);
        const auto sameName = AtOnce(kThreads, [&](int i) {
            std::int64_t id = 0;
            const std::string cased = i % 2 == 0 ? name : "RACER" + std::to_string(round);
            return static_cast<int>(stores[static_cast<std::size_t>(i % 2)]->CreateAccount(
                Account(cased, name + "-" + std::to_string(i) + "@example.org"), id));
        });
        EXPECT_EQ(Count(sameName, static_cast<int>(Store::CreateResult::Created)), 1) << round;
        EXPECT_EQ(Count(sameName, static_cast<int>(Store::CreateResult::UsernameTaken)),
                  kThreads - 1)
            << round;
        const std::string mail = "shared" + std::to_string(round) + "@example.org";
        const auto sameMail = AtOnce(kThreads, [&](int i) {
            std::int64_t id = 0;
            return static_cast<int>(stores[static_cast<std::size_t>(i % 2)]->CreateAccount(
                Account(name + "-mail-" + std::to_string(i),
                        i % 2 == 0 ? mail : "SHARED" + std::to_string(round) + "@example.org"),
                id));
        });
        EXPECT_EQ(Count(sameMail, static_cast<int>(Store::CreateResult::Created)), 1) << round;
        EXPECT_EQ(Count(sameMail, static_cast<int>(Store::CreateResult::EmailTaken)), kThreads - 1)
            << round;
    }
}

// A second process learns of the first one's changes only through the
// marks, so each kind of change must raise its own mark, and reading must
// raise none.
TEST_P(StoreTest, ChangesRaiseTheirMarksForEveryStoreOnTheDatabase) {
    const auto writer = database->Open();
    const auto other = database->Open();
    const std::int64_t id = CreateAccount(*writer, "Alice");
    const Store::Token access = Token("a1", Store::TokenKind::Access, id, "s1");
    const Store::Token refresh = Token("r1", Store::TokenKind::Refresh, id, "s1");
    writer->InsertToken(access);
    writer->InsertToken(refresh);
    EXPECT_EQ(other->ReadChangeMarks(), (Store::ChangeMarks{0, 0}));
    EXPECT_EQ(writer->LocalChanges(), 0);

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
        {"shop upsert", [&] { writer->UpsertShop(shop); }, {1, 0}},
        {"product upsert", [&] { writer->UpsertProduct(product); }, {2, 0}},
        {"reads",
         [&] { writer->ListProducts(), writer->FindToken("a1"), writer->ListShops(); },
         {2, 0}},
        {"rotation",
         [&] {
             EXPECT_TRUE(
                 writer->RotateRefreshToken("r1", Token("a2", Store::TokenKind::Access, id, "s1"),
                                            Token("r2", Store::TokenKind::Refresh, id, "s1")));
         },
         {2, 1}},
        {"replayed rotation",
         [&] { EXPECT_FALSE(writer->RotateRefreshToken("r1", access, refresh)); },
         {2, 1}},
        {"sign-out", [&] { writer->RevokeSession("s1"); }, {2, 2}},
        {"password change", [&] { writer->RevokeAccountSessions(id, ""); }, {2, 3}},
    };
    std::int64_t local = 0;
    for (const Step& step : steps) {
        const Store::ChangeMarks before = other->ReadChangeMarks();
        step.change();
        const Store::ChangeMarks after = other->ReadChangeMarks();
        EXPECT_EQ(after, step.after) << step.what;
        local += after == before ? 0 : 1;
        EXPECT_EQ(writer->LocalChanges(), local) << step.what;
        EXPECT_EQ(other->LocalChanges(), 0) << step.what;
    }
}

// One refresh token rotated by two processes at once: exactly one gets the
// new pair, every round.
TEST_P(StoreTest, RacingRotationsOfOneRefreshTokenHaveOneWinner) {
    const std::vector<std::shared_ptr<Store>> stores{database->Open(), database->Open()};
    const std::int64_t id = CreateAccount(*stores[0], "Rotor");
    for (int round = 0; round < 20; ++round) {
        const std::string session = "s" + std::to_string(round);
        const std::string old = "r" + std::to_string(round);
        stores[0]->InsertToken(Token(old, Store::TokenKind::Refresh, id, session));
        const auto won = AtOnce(2, [&](int i) {
            const std::string suffix = std::to_string(round) + "-" + std::to_string(i);
            return stores[static_cast<std::size_t>(i)]->RotateRefreshToken(
                       old, Token("a" + suffix, Store::TokenKind::Access, id, session),
                       Token("n" + suffix, Store::TokenKind::Refresh, id, session))
                       ? 1
                       : 0;
        });
        ASSERT_EQ(Count(won, 1), 1) << "round " << round;
        const int winner = won[0] == 1 ? 0 : 1;
        const std::string suffix = std::to_string(round) + "-";
        EXPECT_TRUE(stores[1]->FindToken("n" + suffix + std::to_string(winner)));
        EXPECT_FALSE(stores[1]->FindToken("n" + suffix + std::to_string(1 - winner)));
        EXPECT_TRUE(stores[1]->FindToken(old)->revoked);
    }
}

TEST_P(StoreTest, CodeRedemptionSpendsAMatchingLiveCodeOnly) {
    const auto store = database->Open();
    const std::int64_t id = CreateAccount(*store, "Coder");
    constexpr std::int64_t kNow = 1'000'000;
    constexpr int kMaxAttempts = 3;
    struct Case {
        const char* name;
        Store::Code stored;
        std::vector<std::string> tries; // digests, in order
        std::vector<bool> answers;
        bool codeLeft;
        int failedAttempts; // when left
    };
    const std::vector<Case> cases{
        {"right", {"good", kNow + 60, 0}, {"good"}, {true}, false, 0},
        {"right once only", {"good", kNow + 60, 0}, {"good", "good"}, {true, false}, false, 0},
        {"wrong counts", {"good", kNow + 60, 0}, {"bad", "bad"}, {false, false}, true, 2},
        {"wrong then right", {"good", kNow + 60, 0}, {"bad", "good"}, {false, true}, false, 0},
        {"exhausted",
         {"good", kNow + 60, 0},
         {"bad", "bad", "bad", "good"},
         {false, false, false, false},
         false,
         0},
        {"expired", {"good", kNow, 0}, {"good"}, {false}, false, 0},
    };
    for (const Case& c : cases) {
        store->StoreCode(id, "confirm", c.stored);
        for (std::size_t i = 0; i < c.tries.size(); ++i) {
            EXPECT_EQ(store->RedeemCode(id, "confirm", c.tries[i], kNow, kMaxAttempts),
                      c.answers[i])
                << c.name << " try " << i;
        }
        const auto left = store->FindCode(id, "confirm");
        EXPECT_EQ(left.has_value(), c.codeLeft) << c.name;
        if (left && c.codeLeft) {
            EXPECT_EQ(left->failedAttempts, c.failedAttempts) << c.name;
        }
        EXPECT_FALSE(store->FindCode(id, "reset")) << "another purpose untouched: " << c.name;
    }
}

// One code sent to two processes at once confirms once; wrong tries from
// both count every one.
TEST_P(StoreTest, RacingRedemptionsOfOneCodeHaveOneWinner) {
    const std::vector<std::shared_ptr<Store>> stores{database->Open(), database->Open()};
    const std::int64_t id = CreateAccount(*stores[0], "Redeemer");
    constexpr std::int64_t kNow = 1'000'000;
    for (int round = 0; round < 20; ++round) {
        stores[0]->StoreCode(id, "confirm", {"digest", kNow + 60, 0});
        const auto won = AtOnce(4, [&](int i) {
            return stores[static_cast<std::size_t>(i % 2)]->RedeemCode(id, "confirm", "digest",
                                                                       kNow, 5)
                       ? 1
                       : 0;
        });
        ASSERT_EQ(Count(won, 1), 1) << "round " << round;
    }
    stores[0]->StoreCode(id, "confirm", {"digest", kNow + 60, 0});
    AtOnce(8, [&](int i) {
        return stores[static_cast<std::size_t>(i % 2)]->RedeemCode(id, "confirm", "wrong", kNow,
                                                                   100)
                   ? 1
                   : 0;
    });
    ASSERT_TRUE(stores[1]->FindCode(id, "confirm"));
    EXPECT_EQ(stores[1]->FindCode(id, "confirm")->failedAttempts, 8);
}

// The limiter's rules, as they were in memory, now on the database.
TEST_P(StoreTest, RateLimitLocksAtTheLimitAndStartsAfreshAfterTheLockout) {
    const auto store = database->Open();
    ManualClock clock;
    RateLimiter limiter(*store, clock, "sign-in", 3, 60, 600);
    RateLimiter other(*store, clock, "mail", 3, 60, 600);
    limiter.Record("alice");
    limiter.Record("alice");
    EXPECT_EQ(limiter.LockedFor("alice"), 0);
    clock.AdvanceSeconds(61); // the window passed: the count starts again
    limiter.Record("alice");
    limiter.Record("alice");
    EXPECT_EQ(limiter.LockedFor("alice"), 0);
    limiter.Record("alice");
    EXPECT_EQ(limiter.LockedFor("alice"), 600);
    EXPECT_EQ(other.LockedFor("alice"), 0) << "limiters count apart";
    EXPECT_EQ(limiter.LockedFor("bob"), 0);
    clock.AdvanceSeconds(599);
    EXPECT_EQ(limiter.LockedFor("alice"), 1);
    clock.AdvanceSeconds(1);
    EXPECT_EQ(limiter.LockedFor("alice"), 0);
    limiter.Record("alice");
    limiter.Record("alice");
    EXPECT_EQ(limiter.LockedFor("alice"), 0) << "a fresh count after the lock-out";
    limiter.Record("alice");
    EXPECT_EQ(limiter.LockedFor("alice"), 600);
    limiter.Clear("alice");
    EXPECT_EQ(limiter.LockedFor("alice"), 0);

    RateLimiter single(*store, clock, "single", 1, 60, 30);
    single.Record("x");
    EXPECT_EQ(single.LockedFor("x"), 30) << "a limit of one locks at the first event";
}

// Events recorded by two processes at once all count: none is lost.
TEST_P(StoreTest, RateLimitCountsEveryEventOfEveryStore) {
    const std::vector<std::shared_ptr<Store>> stores{database->Open(), database->Open()};
    ManualClock clock;
    constexpr int kThreads = 8;
    constexpr int kEach = 10;
    std::vector<std::unique_ptr<RateLimiter>> limiters;
    for (const auto& store : stores) {
        limiters.push_back(
            std::make_unique<RateLimiter>(*store, clock, "shared", kThreads * kEach + 1, 60, 600));
    }
    AtOnce(kThreads, [&](int i) {
        for (int n = 0; n < kEach; ++n) {
            limiters[static_cast<std::size_t>(i % 2)]->Record("key");
        }
        return 0;
    });
    EXPECT_EQ(limiters[0]->LockedFor("key"), 0) << "one event below the limit";
    limiters[1]->Record("key");
    EXPECT_EQ(limiters[0]->LockedFor("key"), 600);
    EXPECT_EQ(limiters[1]->LockedFor("key"), 600);
}

TEST_P(StoreTest, IdleRateLimitRowsArePrunedAndLockedOnesKept) {
    const auto store = database->Open();
    const Store::RateRule rule{"rule", 2, 60, 600};
    store->RecordRateEvent(rule, "idle", 1000);
    store->RecordRateEvent(rule, "locked", 1000);
    store->RecordRateEvent(rule, "locked", 1000);
    store->PruneRateEvents(1000 + 60);
    // Pruned: counting starts afresh, so one event does not lock.
    store->RecordRateEvent(rule, "idle", 1061);
    EXPECT_EQ(store->RateLockedUntil("rule", "idle"), 0);
    store->RecordRateEvent(rule, "idle", 1061);
    EXPECT_EQ(store->RateLockedUntil("rule", "idle"), 1661);
    EXPECT_EQ(store->RateLockedUntil("rule", "locked"), 1600) << "kept while locked";
}

TEST_P(StoreTest, CatalogueRoundTripsWithTextsAssetsAndShops) {
    const auto store = database->Open();
    Store::Shop shop;
    shop.id = 5;
    shop.beaconId = "AbC-1";
    shop.texts["en-GB"].name = "Corner";
    shop.texts["el-GR"].name = "\xce\x93\xcf\x89\xce\xbd\xce\xaf\xce\xb1";
    store->UpsertShop(shop);
    Store::Product product;
    product.id = 9;
    product.shopIds = {5, 4};
    product.texts["en-GB"].title = "Olives";
    Store::Asset asset;
    asset.id = 901;
    asset.url = "media/a.png";
    asset.texts["en-GB"].title = "Front";
    product.assets = {asset};
    store->UpsertProduct(product);
    Store::Product second;
    second.id = 10;
    second.shopIds = {5};
    store->UpsertProduct(second);

    const auto other = database->Open();
    EXPECT_EQ(other->FindShopByBeacon("abc-1"), 5);
    EXPECT_FALSE(other->FindShopByBeacon(""));
    const auto shops = other->ListShops();
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].texts.at("el-GR").name, shop.texts["el-GR"].name);
    const auto list = other->ListProducts();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].shopIds, (std::vector<std::int64_t>{5, 4}));
    EXPECT_EQ(list[1].shopIds, (std::vector<std::int64_t>{5}));
    const auto found = other->FindProduct(9);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->assets.size(), 1u);
    EXPECT_EQ(found->assets[0].texts.at("en-GB").title, "Front");
    EXPECT_EQ(found->texts.at("en-GB").title, "Olives");

    product.assets.clear();
    product.shopIds = {4};
    store->UpsertProduct(product);
    EXPECT_TRUE(other->FindProduct(9)->assets.empty());
    EXPECT_EQ(other->FindProduct(9)->shopIds, (std::vector<std::int64_t>{4}));
    EXPECT_FALSE(other->FindProduct(11));
    EXPECT_TRUE(other->ProductExists(10));
}

TEST_P(StoreTest, DiscountCodesAreTakenOnceAndListedInOrder) {
    const auto store = database->Open();
    EXPECT_TRUE(store->InsertDiscount({"B", 1, 2, "beacon", 5, 100}));
    EXPECT_TRUE(store->InsertDiscount({"A", 1, 2, "beacon", std::nullopt, 100}));
    EXPECT_FALSE(store->InsertDiscount({"A", 3, 4, "other", std::nullopt, 200}));
    const auto discounts = store->ListDiscounts();
    ASSERT_EQ(discounts.size(), 2u);
    EXPECT_EQ(discounts[0].code, "B");
    EXPECT_EQ(discounts[0].shopId, 5);
    EXPECT_EQ(discounts[1].code, "A");
    EXPECT_FALSE(discounts[1].shopId);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const ::testing::TestParamInfo<Kind>& kind) {
                             return kind.param == Kind::Sqlite ? "Sqlite" : "Postgres";
                         });

// PostgreSQL alone: connections that the server ends, and addresses with passwords.
class PostgresStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PostgresTestDatabase::ServerUrl()) {
            GTEST_SKIP() << PostgresTestDatabase::kSkipMessage;
        }
        database = std::make_unique<PostgresTestDatabase>();
    }
    std::unique_ptr<PostgresTestDatabase> database;
};

TEST_F(PostgresStoreTest, ConnectionsEndedByTheServerAreReopenedOnTheNextCall) {
    PostgresStore store(database->Url(), 2);
    std::int64_t id = 0;
    ASSERT_EQ(store.CreateAccount(NewAccount("Before", "before@example.org"), id),
              Store::CreateResult::Created);
    for (int restart = 0; restart < 3; ++restart) {
        ASSERT_GE(database->TerminateStoreConnections(), 1);
        EXPECT_TRUE(store.FindAccountByUsername("before")) << restart;
        EXPECT_EQ(store.CreateAccount(NewAccount("After" + std::to_string(restart),
                                                 std::to_string(restart) + "@example.org"),
                                      id),
                  Store::CreateResult::Created);
    }
}

TEST(PostgresStoreFailureTest, FailuresNameTheDatabaseWithoutItsPassword) {
    // Port 1 on loopback: refused at once.
    const std::string url = "postgresql://brindle:Sekrit-Pass-42@127.0.0.1:1/nowhere";
    try {
        PostgresStore store(url, 1);
        FAIL() << "opened a database that is not there";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.find("Sekrit-Pass-42"), std::string::npos) << text;
        EXPECT_NE(text.find("postgresql://brindle@127.0.0.1:1/nowhere"), std::string::npos) << text;
    }
}

} // namespace
} // namespace ServerTests
