/*
 * Declares the SQLite-backed implementation of the Store interface, which callers use through the
 * base class. Opening the file also brings its schema up to date, so the other calls can rely on
 * the latest tables. One connection and one mutex are shared by the whole object, so request
 * threads take turns even for reads. Changes that raise a mark also have to reach the base class's
 * local counter through NoteLocalChange after the commit, or this process would notice them only
 * at its next poll.
 */
#pragma once

#include "core/Store.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Declared at global scope because the library's own type lives there; inside the namespace it
// would name a different, unrelated type. The pointer member needs no more than this, so includers
// do not pull in sqlite3.h.
struct sqlite3;

namespace Brindle::Server {

// The store in one SQLite file (WAL journal). The schema is versioned by
// `PRAGMA user_version` and migrated forward when the file is opened. Calls
// are serialised on the one connection.
class SqliteStore final : public Store {
public:
    // Opens or creates the file (":memory:" for a private in-memory store);
    // throws std::runtime_error when it cannot be opened or migrated.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    // A copy would leave two objects holding the same raw connection handle. Deleting these also
    // suppresses the implicit moves, so a store stays where it was built and is passed by
    // reference or pointer.
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    static int LatestSchemaVersion();

    int SchemaVersion() override;
    ChangeMarks ReadChangeMarks() override;
    CreateResult CreateAccount(const Account& account, std::int64_t& id) override;
    std::optional<Account> FindAccountById(std::int64_t id) override;
    std::optional<Account> FindAccountByUsername(const std::string& username) override;
    std::optional<Account> FindAccountByEmail(const std::string& email) override;
    void SetConfirmed(std::int64_t accountId) override;
    void SetPasswordHash(std::int64_t accountId, const std::string& hash) override;
    std::int64_t AddAchievement(const Achievement& achievement) override;
    void StoreCode(std::int64_t accountId, const std::string& purpose, const Code& code) override;
    std::optional<Code> FindCode(std::int64_t accountId, const std::string& purpose) override;
    bool RedeemCode(std::int64_t accountId, const std::string& purpose, const std::string& digest,
                    std::int64_t now, int maxAttempts) override;
    void CreateClient(const std::string& clientId, const std::string& secretDigest,
                      const std::string& name) override;
    std::optional<std::string> FindClientSecretDigest(const std::string& clientId) override;
    void InsertToken(const Token& token) override;
    std::optional<Token> FindToken(const std::string& digest) override;
    bool RotateRefreshToken(const std::string& oldDigest, const Token& access,
                            const Token& refresh) override;
    void RevokeSession(const std::string& sessionId) override;
    void RevokeAccountSessions(std::int64_t accountId, const std::string& keepSessionId) override;
    void DeleteExpiredTokens(std::int64_t now) override;
    void UpsertShop(const Shop& shop) override;
    void UpsertProduct(const Product& product) override;
    std::vector<Shop> ListShops() override;
    std::vector<Product> ListProducts() override;
    std::optional<Product> FindProduct(std::int64_t id) override;
    bool ProductExists(std::int64_t id) override;
    std::optional<std::int64_t> FindShopByBeacon(const std::string& beaconId) override;
    void RecordRateEvent(const RateRule& rule, const std::string& key, std::int64_t now) override;
    std::int64_t RateLockedUntil(const std::string& limiter, const std::string& key) override;
    void ClearRateEvents(const std::string& limiter, const std::string& key) override;
    void PruneRateEvents(std::int64_t now) override;
    std::int64_t InsertStory(const Story& story) override;
    std::vector<Story> ListStories() override;
    void InsertEvent(const Event& event) override;
    std::vector<Event> ListEvents() override;
    bool InsertDiscount(const Discount& discount) override;
    std::vector<Discount> ListDiscounts() override;

private:
    // SQLite keeps ":memory:" databases out of WAL and reports the mode actually in force instead
    // of failing. The journal mode cannot be switched to WAL inside a transaction.
    void UseWriteAheadLog();
    void RunScript(const char* sql);
    void Migrate();
    // SQLite reports 0 for a file that has never set the value, so a new file counts as version 0.
    int ReadUserVersion();
    void InsertTokenLocked(const Token& token);
    void RaiseMark(const char* name);
    std::optional<Account> FindAccount(const char* sql, const std::string& key);
    std::vector<Product> LoadProducts(std::optional<std::int64_t> id);
    std::vector<Shop> LoadShops();
    std::vector<Store::Asset> LoadAssets(std::int64_t productId);
    std::vector<std::int64_t> LoadProductShops(std::int64_t productId);

    sqlite3* m_Db{nullptr};
    // Recursive so that a method already holding the lock can call another that takes it; with a
    // plain std::mutex that would be undefined behaviour.
    std::recursive_mutex m_Mutex;
};

} // namespace Brindle::Server
