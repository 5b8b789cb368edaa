#pragma once

#include "core/PostgresPool.h"
#include "core/Store.h"

#include <string>
#include <vector>

namespace Brindle::Server {

class PostgresConnection;

// The store in PostgreSQL, shared by every server process behind one
// address: the database decides what they share (a refresh token rotates
// once, a code is spent once, rate limits count every process's events).
// Calls run side by side on a small pool of connections. The schema is
// versioned in the table `schema_version` and migrated forward at opening,
// one process at a time under an advisory lock.
class PostgresStore final : public Store {
public:
    // Connects and migrates; throws std::runtime_error (never showing the
    // URL's password) when the database cannot be reached or migrated.
    PostgresStore(const std::string& url, int connections);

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
    // Runs `work` on a lent connection; once more on a new connection when
    // the lent one had died while idle and nothing of `work` reached the database.
    template <typename Work> auto Run(Work&& work);
    // Runs `work` in a transaction on a lent connection.
    template <typename Work> auto InTransaction(Work&& work);
    void Migrate();
    std::optional<Account> FindAccount(const char* where, const std::string& key);
    std::vector<Product> LoadProducts(PostgresConnection& connection,
                                      std::optional<std::int64_t> id);

    PostgresPool m_Pool;
    const std::string m_RecordRateEvent;
};

} // namespace Brindle::Server
