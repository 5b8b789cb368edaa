#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Brindle::Server {

// Everything the back end keeps: in one SQLite file for one process, or in
// PostgreSQL for several processes behind one address, where the database
// decides what they share (sessions, codes, rate limits). Every method is
// safe to call from several request threads at once and throws
// std::runtime_error when the database fails.
class Store {
public:
    struct Account {
        std::int64_t id{0};
        std::string username;
        std::string email;
        std::string name;
        std::string passwordHash;
        bool confirmed{false};
        std::int64_t achievementPoints{0};
        std::int64_t createdAt{0};
    };

    enum class CreateResult { Created, UsernameTaken, EmailTaken };

    // A one-time code sent by e-mail (confirmation or password reset).
    struct Code {
        std::string digest;
        std::int64_t expiresAt{0};
        int failedAttempts{0};
    };

    enum class TokenKind { Access = 0, Refresh = 1 };

    struct Token {
        std::string digest;
        TokenKind kind{TokenKind::Access};
        std::int64_t accountId{0};
        std::string clientId;
        std::string sessionId;
        std::int64_t expiresAt{0};
        bool revoked{false};
    };

    // Localised texts keyed by culture ("en-GB", "el-GR").
    template <typename T> using Localised = std::map<std::string, T>;

    struct ShopTexts {
        std::string name, description, address, workingHours, category;
    };

    struct Shop {
        std::int64_t id{0};
        std::string picture; // media path or absolute URL
        std::string longitude, latitude, beaconId, mapUrl, phone;
        Localised<ShopTexts> texts;
    };

    struct ProductTexts {
        std::string name, info, title, description, creatorName, creatorDescription,
            creatorContactInfo;
    };

    struct AssetTexts {
        std::string title, description;
    };

    struct Asset {
        std::int64_t id{0};
        int type{0}; // 0 image, 1 video, 2 model
        std::string url;
        int duration{0};
        std::string audio;
        Localised<AssetTexts> texts;
    };

    struct Product {
        std::int64_t id{0};
        int discount{0};
        int markerWidth{0};
        int presentationTemplate{1};
        std::string marker, cover, creatorImage, creatorVideo;
        std::vector<std::int64_t> shopIds;
        std::vector<Asset> assets;
        Localised<ProductTexts> texts;
    };

    struct Story {
        std::int64_t accountId{0};
        std::int64_t productId{0};
        std::string caption;
        std::string originalFilename;
        std::string storedFile;
        std::int64_t size{0};
        std::int64_t createdAt{0};
    };

    struct Achievement {
        std::int64_t accountId{0};
        std::int64_t productId{0};
        std::int64_t points{0};
        std::int64_t playTime{0};
        std::int64_t createdAt{0};
    };

    struct Event {
        std::int64_t accountId{0};
        std::int64_t productId{0};
        std::string action;
        std::int64_t createdAt{0};
    };

    struct Discount {
        std::string code;
        std::int64_t accountId{0};
        std::int64_t productId{0};
        std::string beaconId;
        std::optional<std::int64_t> shopId;
        std::int64_t createdAt{0};
    };

    // Counters that the database raises with every change of the catalogue
    // and every revocation of tokens, in the change's own transaction, so
    // that each process sharing the database can tell when what it keeps in
    // memory is stale.
    struct ChangeMarks {
        std::int64_t catalogue{0};
        std::int64_t revocations{0};
        bool operator==(const ChangeMarks&) const = default;
    };

    virtual ~Store() = default;

    virtual int SchemaVersion() = 0;

    virtual ChangeMarks ReadChangeMarks() = 0;
    // Changes of either kind made through this object since it was opened:
    // read without the database, so that this process sees its own changes
    // at once and other processes' within a poll.
    std::int64_t LocalChanges() const { return m_LocalChanges.load(std::memory_order_acquire); }

    // Accounts. User names and e-mail addresses are unique regardless of case.
    virtual CreateResult CreateAccount(const Account& account, std::int64_t& id) = 0;
    virtual std::optional<Account> FindAccountById(std::int64_t id) = 0;
    virtual std::optional<Account> FindAccountByUsername(const std::string& username) = 0;
    virtual std::optional<Account> FindAccountByEmail(const std::string& email) = 0;
    virtual void SetConfirmed(std::int64_t accountId) = 0;
    virtual void SetPasswordHash(std::int64_t accountId, const std::string& hash) = 0;
    // Adds points and answers the new total.
    virtual std::int64_t AddAchievement(const Achievement& achievement) = 0;

    // One live code per account and purpose; storing replaces the previous one.
    virtual void StoreCode(std::int64_t accountId, const std::string& purpose,
                           const Code& code) = 0;
    virtual std::optional<Code> FindCode(std::int64_t accountId, const std::string& purpose) = 0;
    // Spends the code in one atomic step when `digest` is its digest, it has
    // not expired at `now` and it has had fewer than `maxAttempts` failed
    // tries: true only for the one call that deleted it, however many
    // processes try at once. A wrong digest counts a failed try; an expired or
    // exhausted code is dropped.
    virtual bool RedeemCode(std::int64_t accountId, const std::string& purpose,
                            const std::string& digest, std::int64_t now, int maxAttempts) = 0;

    // OAuth clients, kept with the digest of their secret.
    virtual void CreateClient(const std::string& clientId, const std::string& secretDigest,
                              const std::string& name) = 0;
    virtual std::optional<std::string> FindClientSecretDigest(const std::string& clientId) = 0;

    virtual void InsertToken(const Token& token) = 0;
    virtual std::optional<Token> FindToken(const std::string& digest) = 0;
    // Revokes the refresh token and stores its successors in one transaction;
    // false when the old token was already revoked (a replay).
    virtual bool RotateRefreshToken(const std::string& oldDigest, const Token& access,
                                    const Token& refresh) = 0;
    virtual void RevokeSession(const std::string& sessionId) = 0;
    // Revokes every session of the account except `keepSessionId` (may be empty).
    virtual void RevokeAccountSessions(std::int64_t accountId,
                                       const std::string& keepSessionId) = 0;
    virtual void DeleteExpiredTokens(std::int64_t now) = 0;

    // Catalogue. Upserts replace the whole record with its texts and assets.
    virtual void UpsertShop(const Shop& shop) = 0;
    virtual void UpsertProduct(const Product& product) = 0;
    virtual std::vector<Shop> ListShops() = 0;
    virtual std::vector<Product> ListProducts() = 0;
    virtual std::optional<Product> FindProduct(std::int64_t id) = 0;
    virtual bool ProductExists(std::int64_t id) = 0;
    virtual std::optional<std::int64_t> FindShopByBeacon(const std::string& beaconId) = 0;

    // Rate limits, counted in the database so that every process sharing it
    // counts the same events. `limiter` names the rule; a key that reaches
    // `limit` events within `window` seconds is locked out for `lockout`
    // seconds, after which its count starts afresh.
    struct RateRule {
        std::string limiter;
        int limit{1};
        std::int64_t window{0};
        std::int64_t lockout{0};
    };
    // Counts one event in one atomic statement or transaction.
    virtual void RecordRateEvent(const RateRule& rule, const std::string& key,
                                 std::int64_t now) = 0;
    // The end of the key's lock-out; 0 when it has never been locked.
    virtual std::int64_t RateLockedUntil(const std::string& limiter, const std::string& key) = 0;
    virtual void ClearRateEvents(const std::string& limiter, const std::string& key) = 0;
    // Drops the rows of keys whose window has ended and lock-out has passed.
    virtual void PruneRateEvents(std::int64_t now) = 0;

    // Reports.
    virtual std::int64_t InsertStory(const Story& story) = 0;
    virtual std::vector<Story> ListStories() = 0;
    virtual void InsertEvent(const Event& event) = 0;
    virtual std::vector<Event> ListEvents() = 0;
    // False when the code is already taken.
    virtual bool InsertDiscount(const Discount& discount) = 0;
    virtual std::vector<Discount> ListDiscounts() = 0;

protected:
    // Called by an implementation after committing a change that raised a mark.
    void NoteLocalChange() { m_LocalChanges.fetch_add(1, std::memory_order_acq_rel); }

private:
    std::atomic<std::int64_t> m_LocalChanges{0};
};

} // namespace Brindle::Server
