/*
 * Implements the Store operations as SQL over a pool of PostgreSQL connections. Single statements
 * go through Run, which borrows a connection and may repeat the call once; changes that must hold
 * together go through InTransaction, which adds BEGIN and COMMIT on top of Run. The constructor
 * brings the schema up to date before any other method can be called. Writers that revoke tokens
 * or alter the catalogue raise a row in change_marks within the same transaction, and call
 * NoteLocalChange after the commit.
 */
#include "core/PostgresStore.h"

#include "core/CatalogueTexts.h"
#include "core/PostgresConnection.h"
#include "core/PostgresError.h"
#include "core/StoreSchema.h"

#include <stdexcept>
#include <type_traits>

namespace Brindle::Server {

namespace {

using Dialect = StoreSchema::Dialect;

// ReadAccount reads these columns by position, so the two change together. The trailing space lets
// a WHERE clause be appended directly.
constexpr const char* kAccountColumns =
    "SELECT id, username, email, name, password_hash, confirmed, achievement_points, created_at "
    "FROM accounts ";

// Reads row 0 without a check; the caller makes sure there is one.
Store::Account ReadAccount(const PostgresResult& r) {
    Store::Account a;
    a.id = r.Int(0, 0);
    a.username = r.Text(0, 1);
    a.email = r.Text(0, 2);
    a.name = r.Text(0, 3);
    a.passwordHash = r.Text(0, 4);
    a.confirmed = r.Int(0, 5) != 0;
    a.achievementPoints = r.Int(0, 6);
    a.createdAt = r.Int(0, 7);
    return a;
}

// Takes the caller's connection rather than borrowing one, so that RotateRefreshToken can insert
// both tokens inside its transaction. Flags and the kind are stored as integers.
void InsertToken(PostgresConnection& c, const Store::Token& token) {
    c.Exec("INSERT INTO tokens (digest, kind, account_id, client_id, session_id, expires_at, "
           "revoked) VALUES ($1, $2, $3, $4, $5, $6, $7)",
           {token.digest, std::int64_t{static_cast<int>(token.kind)}, token.accountId,
            token.clientId, token.sessionId, token.expiresAt, std::int64_t{token.revoked ? 1 : 0}});
}

// Adds in the database rather than writing a value read earlier, so two writers at once raise the
// mark by 2. The update touches an existing row only. Inside a transaction the new value becomes
// visible together with the change it announces.
void RaiseMark(PostgresConnection& c, const char* name) {
    c.Exec("UPDATE change_marks SET value = value + 1 WHERE name = $1", {name});
}

// The unique indexes on lower(username) and lower(email) that settle a race
// of two registrations.
constexpr const char* kUsernameIndex = "accounts_username";
constexpr const char* kEmailIndex = "accounts_email";

// Keys the migration lock by schema, so that databases with one schema per
// test migrate side by side.
constexpr const char* kMigrationLock =
    "SELECT pg_advisory_xact_lock(724130, hashtext(coalesce(current_schema(), '')))";

} // namespace

// Runs `work` on a borrowed connection, at most twice. The lease ends with each pass of the loop,
// so a broken connection has gone back to the pool and been dropped before the next Acquire. Since
// `work` may start again from the top, anything it does ahead of its first statement must bear
// repeating.
template <typename Work> auto PostgresStore::Run(Work&& work) {
    for (int attempt = 0;; ++attempt) {
        auto lease = m_Pool.Acquire();
        try {
            return work(*lease);
        } catch (const PostgresError& e) {
            // All three conditions matter: a live connection means the statement itself was
            // refused, a fresh one means the server is failing now, and an earlier success means
            // part of the work may already be stored. Example: the server restarts while a
            // connection sits idle, the next call fails on its first statement with a count of 0,
            // and is tried again.
            const bool diedIdle = e.ConnectionLost() && !lease.Fresh() && lease->Succeeded() == 0;
            if (attempt > 0 || !diedIdle) {
                throw;
            }
        }
    }
}

// BEGIN counts as a succeeded statement. A connection that died while idle therefore fails on
// BEGIN and Run repeats the whole transaction, but one lost later, even during COMMIT, is reported
// to the caller, since the outcome may be unknown.
template <typename Work> auto PostgresStore::InTransaction(Work&& work) {
    return Run([&](PostgresConnection& c) {
        c.Exec("BEGIN");
        try {
            // A void result cannot be kept in a variable, hence the two branches. In the other one
            // the result waits until COMMIT has succeeded, so a caller never receives a value from
            // a transaction that failed to commit.
            if constexpr (std::is_void_v<decltype(work(c))>) {
                work(c);
                c.Exec("COMMIT");
            } else {
                auto result = work(c);
                c.Exec("COMMIT");
                return result;
            }
        } catch (...) {
            // A failing ROLLBACK must not replace the first error, which is the one that explains
            // what happened.
            if (!c.Broken()) {
                try {
                    c.Exec("ROLLBACK");
                } catch (const std::exception&) {
                    // The connection is dropped when it comes back outside a transaction.
                }
            }
            throw;
        }
    });
}

// The rate statement is fetched once and reused by each RecordRateEvent. Migrate throws when the
// database is unreachable or its schema is too new, so a constructed store has the schema at the
// latest version.
PostgresStore::PostgresStore(const std::string& url, int connections)
    : m_Pool(url, connections), m_RecordRateEvent(StoreSchema::RecordRateEvent(Dialect::Postgres)) {
    Migrate();
}

void PostgresStore::Migrate() {
    // One step per transaction, each under the lock, so that of several
    // processes starting at once on an empty database one migrates and the
    // others find its steps done.
    for (;;) {
        // Returns true when nothing is left to do. With a latest version of 3, an empty database
        // takes four passes: 0 to 1, 1 to 2, 2 to 3, and a last one that finds 3 and stops.
        const bool done = InTransaction([&](PostgresConnection& c) {
            // Must come first, because the version read below is only reliable while no other
            // process can migrate. The lock belongs to the transaction and is released by COMMIT
            // or ROLLBACK.
            c.Exec(kMigrationLock);
            c.Script("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
            const auto read = c.Exec("SELECT version FROM schema_version");
            if (read.Rows() == 0) {
                c.Exec("INSERT INTO schema_version (version) VALUES (0)");
            }
            // `read` was taken before the insert above and still shows no rows on a new database,
            // so the starting version 0 is supplied here.
            const std::int64_t current = read.Rows() == 0 ? 0 : read.Int(0, 0);
            // An older server must not work on tables whose layout it does not know. The exception
            // rolls this pass back and leaves the database as it was.
            if (current > StoreSchema::LatestVersion()) {
                throw std::runtime_error("database schema version " + std::to_string(current) +
                                         " is newer than this server");
            }
            if (current == StoreSchema::LatestVersion()) {
                return true;
            }
            const int next = static_cast<int>(current) + 1;
            // The step and its version number commit together. If the step fails, PostgreSQL
            // undoes its table changes too, and the next start tries the same step again.
            c.Script(StoreSchema::Step(next, Dialect::Postgres));
            c.Exec("UPDATE schema_version SET version = $1", {std::int64_t{next}});
            return false;
        });
        if (done) {
            return;
        }
    }
}

// Gives 0 when the table holds no row, the same starting point Migrate assumes.
int PostgresStore::SchemaVersion() {
    return Run([](PostgresConnection& c) {
        const auto r = c.Exec("SELECT version FROM schema_version");
        return r.Rows() == 0 ? 0 : static_cast<int>(r.Int(0, 0));
    });
}

Store::ChangeMarks PostgresStore::ReadChangeMarks() {
    return Run([](PostgresConnection& c) {
        ChangeMarks marks;
        const auto r = c.Exec("SELECT name, value FROM change_marks");
        // Any name other than "catalogue" is read as the revocations mark, so a third kind of mark
        // would need its own case here. A mark without a row keeps its default.
        for (int i = 0; i < r.Rows(); ++i) {
            (r.Text(i, 0) == "catalogue" ? marks.catalogue : marks.revocations) = r.Int(i, 1);
        }
        return marks;
    });
}

// Looks for duplicates first to give a definite answer, ignoring case: with "Anna" registered,
// "anna" is taken. If both name and address are in use, the name is reported. `id` is written only
// when the result is Created.
Store::CreateResult PostgresStore::CreateAccount(const Account& account, std::int64_t& id) {
    return Run([&](PostgresConnection& c) {
        if (c.Exec("SELECT 1 FROM accounts WHERE lower(username) = lower($1)", {account.username})
                .Rows() > 0) {
            return CreateResult::UsernameTaken;
        }
        if (c.Exec("SELECT 1 FROM accounts WHERE lower(email) = lower($1)", {account.email})
                .Rows() > 0) {
            return CreateResult::EmailTaken;
        }
        // The checks and the insert are separate statements, so the unique indexes have the last
        // word. The constraint name tells which of the two was hit.
        try {
            const auto r = c.Exec(
                "INSERT INTO accounts (username, email, name, password_hash, confirmed, "
                "achievement_points, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
                {account.username, account.email, account.name, account.passwordHash,
                 std::int64_t{account.confirmed ? 1 : 0}, account.achievementPoints,
                 account.createdAt});
            id = r.Int(0, 0);
            return CreateResult::Created;
        } catch (const PostgresError& e) {
            // Another process registered the name or address since the checks.
            if (e.UniqueViolation() && e.Constraint() == kUsernameIndex) {
                return CreateResult::UsernameTaken;
            }
            if (e.UniqueViolation() && e.Constraint() == kEmailIndex) {
                return CreateResult::EmailTaken;
            }
            // Other failures, including a lost connection, go on to Run, which decides about a
            // second attempt.
            throw;
        }
    });
}

// `where` becomes part of the SQL text, so it must be a constant clause with a single $1. The
// caller's data belongs in `key`, which is bound as a parameter.
std::optional<Store::Account> PostgresStore::FindAccount(const char* where,
                                                         const std::string& key) {
    return Run([&](PostgresConnection& c) -> std::optional<Account> {
        const auto r = c.Exec(std::string(kAccountColumns) + where, {key});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return ReadAccount(r);
    });
}

// Separate from FindAccount because that one binds its key as a string, while the id is bound as a
// number.
std::optional<Store::Account> PostgresStore::FindAccountById(std::int64_t id) {
    return Run([&](PostgresConnection& c) -> std::optional<Account> {
        const auto r = c.Exec(std::string(kAccountColumns) + "WHERE id = $1", {id});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return ReadAccount(r);
    });
}

// Compares in lower case like the check in CreateAccount, so a name counted as taken there is also
// found here.
std::optional<Store::Account> PostgresStore::FindAccountByUsername(const std::string& username) {
    return FindAccount("WHERE lower(username) = lower($1)", username);
}

std::optional<Store::Account> PostgresStore::FindAccountByEmail(const std::string& email) {
    return FindAccount("WHERE lower(email) = lower($1)", email);
}

// An unknown id changes no row and raises no error; the same holds for SetPasswordHash.
void PostgresStore::SetConfirmed(std::int64_t accountId) {
    Run([&](PostgresConnection& c) {
        c.Exec("UPDATE accounts SET confirmed = 1 WHERE id = $1", {accountId});
    });
}

void PostgresStore::SetPasswordHash(std::int64_t accountId, const std::string& hash) {
    Run([&](PostgresConnection& c) {
        c.Exec("UPDATE accounts SET password_hash = $2 WHERE id = $1", {accountId, hash});
    });
}

// Records the achievement and raises the account's total in one transaction, so the two cannot
// drift apart. The database does the addition, which keeps simultaneous achievements from
// overwriting each other: a total of 120 with 30 points added returns 150. Without a matching
// account row the result is 0.
std::int64_t PostgresStore::AddAchievement(const Achievement& achievement) {
    return InTransaction([&](PostgresConnection& c) -> std::int64_t {
        c.Exec("INSERT INTO achievements (account_id, product_id, points, play_time, created_at) "
               "VALUES ($1, $2, $3, $4, $5)",
               {achievement.accountId, achievement.productId, achievement.points,
                achievement.playTime, achievement.createdAt});
        const auto r = c.Exec("UPDATE accounts SET achievement_points = achievement_points + $2 "
                              "WHERE id = $1 RETURNING achievement_points",
                              {achievement.accountId, achievement.points});
        return r.Rows() == 0 ? 0 : r.Int(0, 0);
    });
}

// Keeps one code per account and purpose. Storing a new one replaces the digest, the expiry and
// the attempt count together, so the old code stops working and its failed attempts do not carry
// over.
void PostgresStore::StoreCode(std::int64_t accountId, const std::string& purpose,
                              const Code& code) {
    Run([&](PostgresConnection& c) {
        c.Exec(
            "INSERT INTO codes (account_id, purpose, digest, expires_at, failed_attempts) "
            "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (account_id, purpose) DO UPDATE SET "
            "digest = EXCLUDED.digest, expires_at = EXCLUDED.expires_at, "
            "failed_attempts = EXCLUDED.failed_attempts",
            {accountId, purpose, code.digest, code.expiresAt, std::int64_t{code.failedAttempts}});
    });
}

// Returns the stored row as it is, even if it has expired or used up its attempts; RedeemCode
// applies those limits.
std::optional<Store::Code> PostgresStore::FindCode(std::int64_t accountId,
                                                   const std::string& purpose) {
    return Run([&](PostgresConnection& c) -> std::optional<Code> {
        const auto r = c.Exec("SELECT digest, expires_at, failed_attempts FROM codes "
                              "WHERE account_id = $1 AND purpose = $2",
                              {accountId, purpose});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return Code{r.Text(0, 0), r.Int(0, 1), static_cast<int>(r.Int(0, 2))};
    });
}

// Accepts a code once, by deleting it. With maxAttempts 5 and 4 failures so far, the right digest
// still passes because 4 < 5. A wrong one raises the count to 5, after which the right digest
// fails too and that call removes the row.
bool PostgresStore::RedeemCode(std::int64_t accountId, const std::string& purpose,
                               const std::string& digest, std::int64_t now, int maxAttempts) {
    return InTransaction([&](PostgresConnection& c) {
        // Of several callers with the right code, the first deletes the row
        // and the others, waiting on its lock, find none.
        const bool redeemed =
            c.Exec("DELETE FROM codes WHERE account_id = $1 AND purpose = $2 AND digest = $3 "
                   "AND expires_at > $4 AND failed_attempts < $5",
                   {accountId, purpose, digest, now, std::int64_t{maxAttempts}})
                .Affected() == 1;
        // The DELETE clears a code that can no longer be redeemed, and the UPDATE then charges a
        // failure to one that is still open. Expiry uses <= here and > above, so a code whose time
        // equals `now` has expired in both. The transaction commits on failure as well, which is
        // what makes the attempt count.
        if (!redeemed) {
            c.Exec("DELETE FROM codes WHERE account_id = $1 AND purpose = $2 "
                   "AND (expires_at <= $3 OR failed_attempts >= $4)",
                   {accountId, purpose, now, std::int64_t{maxAttempts}});
            c.Exec("UPDATE codes SET failed_attempts = failed_attempts + 1 "
                   "WHERE account_id = $1 AND purpose = $2",
                   {accountId, purpose});
        }
        return redeemed;
    });
}

// Calling this again for the same clientId replaces the secret digest and the name instead of
// failing.
void PostgresStore::CreateClient(const std::string& clientId, const std::string& secretDigest,
                                 const std::string& name) {
    Run([&](PostgresConnection& c) {
        c.Exec("INSERT INTO clients (client_id, secret_digest, name) VALUES ($1, $2, $3) "
               "ON CONFLICT (client_id) DO UPDATE SET secret_digest = EXCLUDED.secret_digest, "
               "name = EXCLUDED.name",
               {clientId, secretDigest, name});
    });
}

// An unknown client gives nullopt, which a caller can tell apart from a stored digest.
std::optional<std::string> PostgresStore::FindClientSecretDigest(const std::string& clientId) {
    return Run([&](PostgresConnection& c) -> std::optional<std::string> {
        const auto r = c.Exec("SELECT secret_digest FROM clients WHERE client_id = $1", {clientId});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return r.Text(0, 0);
    });
}

void PostgresStore::InsertToken(const Token& token) {
    // The qualified name is needed: inside the class, the member InsertToken hides the free
    // function.
    Run([&](PostgresConnection& c) { Brindle::Server::InsertToken(c, token); });
}

// Looks up by digest alone, so revoked and expired tokens are returned too. Callers have to
// examine `revoked` and `expiresAt` themselves.
std::optional<Store::Token> PostgresStore::FindToken(const std::string& digest) {
    return Run([&](PostgresConnection& c) -> std::optional<Token> {
        const auto r = c.Exec("SELECT digest, kind, account_id, client_id, session_id, "
                              "expires_at, revoked FROM tokens WHERE digest = $1",
                              {digest});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        Token t;
        t.digest = r.Text(0, 0);
        // 1 is a refresh token, and any other number reads as an access token. The SQL in
        // RotateRefreshToken relies on the same numbers, 1 and 0.
        t.kind = r.Int(0, 1) == 1 ? TokenKind::Refresh : TokenKind::Access;
        t.accountId = r.Int(0, 2);
        t.clientId = r.Text(0, 3);
        t.sessionId = r.Text(0, 4);
        t.expiresAt = r.Int(0, 5);
        t.revoked = r.Int(0, 6) != 0;
        return t;
    });
}

// Exchanges a refresh token for a new pair in one transaction, so a failure leaves the old token
// usable. Returns false and changes nothing when the digest is unknown, already revoked or belongs
// to an access token. The session to clean up is taken from `refresh`, so the new tokens must
// carry the session id of the old ones.
bool PostgresStore::RotateRefreshToken(const std::string& oldDigest, const Token& access,
                                       const Token& refresh) {
    const bool rotated = InTransaction([&](PostgresConnection& c) {
        // A second rotation of the same token waits on this row's lock and
        // then finds it revoked: exactly one of them wins.
        if (c.Exec("UPDATE tokens SET revoked = 1 WHERE digest = $1 AND kind = 1 "
                   "AND revoked = 0",
                   {oldDigest})
                .Affected() != 1) {
            return false;
        }
        // The access tokens of the old pair go with it.
        c.Exec("UPDATE tokens SET revoked = 1 WHERE session_id = $1 AND kind = 0",
               {refresh.sessionId});
        // Has to follow the revoking update: the new access token has the same session and kind 0,
        // and would otherwise be revoked along with the old ones.
        Brindle::Server::InsertToken(c, access);
        Brindle::Server::InsertToken(c, refresh);
        RaiseMark(c, "revocations");
        return true;
    });
    // Outside the transaction, so it runs only once the commit has succeeded, and not for a
    // refused rotation.
    if (rotated) {
        NoteLocalChange();
    }
    return rotated;
}

// Revokes access and refresh tokens alike. The rows stay in the table until they expire and
// DeleteExpiredTokens removes them.
void PostgresStore::RevokeSession(const std::string& sessionId) {
    InTransaction([&](PostgresConnection& c) {
        c.Exec("UPDATE tokens SET revoked = 1 WHERE session_id = $1", {sessionId});
        RaiseMark(c, "revocations");
    });
    NoteLocalChange();
}

// Revokes the account's tokens in its other sessions and leaves those of keepSessionId alone. The
// mark rises even if no row matched.
void PostgresStore::RevokeAccountSessions(std::int64_t accountId,
                                          const std::string& keepSessionId) {
    InTransaction([&](PostgresConnection& c) {
        c.Exec("UPDATE tokens SET revoked = 1 WHERE account_id = $1 AND session_id <> $2",
               {accountId, keepSessionId});
        RaiseMark(c, "revocations");
    });
    NoteLocalChange();
}

// Strictly earlier than `now`, so a token expiring at this very second stays until a later run.
// The mark is left alone, as this revokes nothing.
void PostgresStore::DeleteExpiredTokens(std::int64_t now) {
    Run([&](PostgresConnection& c) { c.Exec("DELETE FROM tokens WHERE expires_at < $1", {now}); });
}

// Inserts the shop or overwrites each of its columns, so `shop` must be complete and not just hold
// the changed fields. The texts go into one column as JSON and are read back by ListShops.
void PostgresStore::UpsertShop(const Shop& shop) {
    InTransaction([&](PostgresConnection& c) {
        c.Exec("INSERT INTO shops (id, picture, longitude, latitude, beacon_id, map_url, phone, "
               "texts) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (id) DO UPDATE SET "
               "picture = EXCLUDED.picture, longitude = EXCLUDED.longitude, "
               "latitude = EXCLUDED.latitude, beacon_id = EXCLUDED.beacon_id, "
               "map_url = EXCLUDED.map_url, phone = EXCLUDED.phone, texts = EXCLUDED.texts",
               {shop.id, shop.picture, shop.longitude, shop.latitude, shop.beaconId, shop.mapUrl,
                shop.phone, CatalogueTexts::ShopToJson(shop.texts)});
        RaiseMark(c, "catalogue");
    });
    NoteLocalChange();
}

// Replaces a product with its shops and assets as a whole; whatever is missing from the argument
// is gone afterwards. The transaction keeps readers on other connections from seeing the product
// after its old lists are deleted and before the new ones are written.
void PostgresStore::UpsertProduct(const Product& product) {
    InTransaction([&](PostgresConnection& c) {
        c.Exec("DELETE FROM assets WHERE product_id = $1", {product.id});
        c.Exec("DELETE FROM product_shops WHERE product_id = $1", {product.id});
        c.Exec("INSERT INTO products (id, discount, marker_width, presentation_template, marker, "
               "cover, creator_image, creator_video, texts) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (id) DO UPDATE SET "
               "discount = EXCLUDED.discount, marker_width = EXCLUDED.marker_width, "
               "presentation_template = EXCLUDED.presentation_template, "
               "marker = EXCLUDED.marker, cover = EXCLUDED.cover, "
               "creator_image = EXCLUDED.creator_image, creator_video = EXCLUDED.creator_video, "
               "texts = EXCLUDED.texts",
               {product.id, std::int64_t{product.discount}, std::int64_t{product.markerWidth},
                std::int64_t{product.presentationTemplate}, product.marker, product.cover,
                product.creatorImage, product.creatorVideo,
                CatalogueTexts::ProductToJson(product.texts)});
        // The position preserves the order of the list: shop ids 7 and 3 are stored as (0, 7) and
        // (1, 3), and LoadProducts sorts by it.
        std::int64_t position = 0;
        for (const std::int64_t shopId : product.shopIds) {
            c.Exec("INSERT INTO product_shops (product_id, position, shop_id) VALUES ($1, $2, $3)",
                   {product.id, position++, shopId});
        }
        // Assets are numbered from 0 again, independently of the shops.
        position = 0;
        for (const Asset& asset : product.assets) {
            // This product's old assets are already deleted, so a conflict means the id belongs to
            // another product or occurs twice in the list. The asset then moves here, and the
            // later entry wins.
            c.Exec("INSERT INTO assets (id, product_id, position, type, url, duration, audio, "
                   "texts) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (id) DO UPDATE "
                   "SET product_id = EXCLUDED.product_id, position = EXCLUDED.position, "
                   "type = EXCLUDED.type, url = EXCLUDED.url, duration = EXCLUDED.duration, "
                   "audio = EXCLUDED.audio, texts = EXCLUDED.texts",
                   {asset.id, product.id, position++, std::int64_t{asset.type}, asset.url,
                    std::int64_t{asset.duration}, asset.audio,
                    CatalogueTexts::AssetToJson(asset.texts)});
        }
        RaiseMark(c, "catalogue");
    });
    NoteLocalChange();
}

// Reads the columns by position, so the SELECT list and the indexes below change together.
// Longitude and latitude are passed on as text without conversion.
std::vector<Store::Shop> PostgresStore::ListShops() {
    return Run([](PostgresConnection& c) {
        const auto r = c.Exec("SELECT id, picture, longitude, latitude, beacon_id, map_url, "
                              "phone, texts FROM shops ORDER BY id");
        std::vector<Shop> shops;
        shops.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            Shop shop;
            shop.id = r.Int(i, 0);
            shop.picture = r.Text(i, 1);
            shop.longitude = r.Text(i, 2);
            shop.latitude = r.Text(i, 3);
            shop.beaconId = r.Text(i, 4);
            shop.mapUrl = r.Text(i, 5);
            shop.phone = r.Text(i, 6);
            shop.texts = CatalogueTexts::ShopFromJson(r.Text(i, 7));
            shops.push_back(std::move(shop));
        }
        return shops;
    });
}

// Loads one product, or all of them when `id` is empty. It runs on the caller's connection, so its
// queries share the caller's transaction. Only a single product gets its assets; in a full list
// they stay empty.
std::vector<Store::Product> PostgresStore::LoadProducts(PostgresConnection& c,
                                                        std::optional<std::int64_t> id) {
    const auto r = c.Exec("SELECT id, discount, marker_width, presentation_template, marker, "
                          "cover, creator_image, creator_video, texts FROM products "
                          "WHERE $1::bigint IS NULL OR id = $1 ORDER BY id",
                          {id});
    std::vector<Product> products;
    products.reserve(static_cast<std::size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) {
        Product p;
        p.id = r.Int(i, 0);
        p.discount = static_cast<int>(r.Int(i, 1));
        p.markerWidth = static_cast<int>(r.Int(i, 2));
        p.presentationTemplate = static_cast<int>(r.Int(i, 3));
        p.marker = r.Text(i, 4);
        p.cover = r.Text(i, 5);
        p.creatorImage = r.Text(i, 6);
        p.creatorVideo = r.Text(i, 7);
        p.texts = CatalogueTexts::ProductFromJson(r.Text(i, 8));
        products.push_back(std::move(p));
    }
    // Every listed product's shops in one query, in product order.
    const auto shops = c.Exec("SELECT product_id, shop_id FROM product_shops "
                              "WHERE $1::bigint IS NULL OR product_id = $1 "
                              "ORDER BY product_id, position",
                              {id});
    // Both results are sorted by product id, so one forward pass joins them. With products 1, 4
    // and 9 and rows (4, 7), (4, 2), (9, 7), the iterator skips 1, adds shops 7 and 2 to product
    // 4, then moves on to 9. It never steps back, so dropping either ORDER BY would lose shops.
    auto product = products.begin();
    for (int i = 0; i < shops.Rows(); ++i) {
        const std::int64_t productId = shops.Int(i, 0);
        while (product != products.end() && product->id < productId) {
            ++product;
        }
        // A row whose product is not in the list is passed over; the end test must come first,
        // before the iterator is read.
        if (product != products.end() && product->id == productId) {
            product->shopIds.push_back(shops.Int(i, 1));
        }
    }
    if (id && !products.empty()) {
        const auto assets = c.Exec("SELECT id, type, url, duration, audio, texts FROM assets "
                                   "WHERE product_id = $1 ORDER BY position",
                                   {*id});
        for (int i = 0; i < assets.Rows(); ++i) {
            Asset asset;
            asset.id = assets.Int(i, 0);
            asset.type = static_cast<int>(assets.Int(i, 1));
            asset.url = assets.Text(i, 2);
            asset.duration = static_cast<int>(assets.Int(i, 3));
            asset.audio = assets.Text(i, 4);
            asset.texts = CatalogueTexts::AssetFromJson(assets.Text(i, 5));
            products.front().assets.push_back(std::move(asset));
        }
    }
    return products;
}

std::vector<Store::Product> PostgresStore::ListProducts() {
    // One snapshot for the products and their shops.
    return InTransaction([&](PostgresConnection& c) { return LoadProducts(c, std::nullopt); });
}

// The id is the key, so the list holds one product or none.
std::optional<Store::Product> PostgresStore::FindProduct(std::int64_t id) {
    auto products = InTransaction([&](PostgresConnection& c) { return LoadProducts(c, id); });
    if (products.empty()) {
        return std::nullopt;
    }
    // Without the move, front() would be copied along with its lists, since it refers to an
    // element of a local vector.
    return std::move(products.front());
}

bool PostgresStore::ProductExists(std::int64_t id) {
    return Run([&](PostgresConnection& c) {
        return c.Exec("SELECT 1 FROM products WHERE id = $1", {id}).Rows() > 0;
    });
}

// Ignores case in the beacon id. If several shops share a beacon, the one with the lowest id is
// returned every time.
std::optional<std::int64_t> PostgresStore::FindShopByBeacon(const std::string& beaconId) {
    return Run([&](PostgresConnection& c) -> std::optional<std::int64_t> {
        const auto r = c.Exec("SELECT id FROM shops WHERE lower(beacon_id) = lower($1) "
                              "AND beacon_id <> '' ORDER BY id LIMIT 1",
                              {beaconId});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return r.Int(0, 0);
    });
}

// The statement comes from StoreSchema, and these values fill its $1 to $6 in this order: limiter,
// key, now, limit, window, lockout. A change to the numbering there has to be matched here.
void PostgresStore::RecordRateEvent(const RateRule& rule, const std::string& key,
                                    std::int64_t now) {
    Run([&](PostgresConnection& c) {
        c.Exec(m_RecordRateEvent,
               {rule.limiter, key, now, std::int64_t{rule.limit}, rule.window, rule.lockout});
    });
}

// Gives the stored time even if it has passed, and 0 when the key has no row, so the caller
// compares it with the current time.
std::int64_t PostgresStore::RateLockedUntil(const std::string& limiter, const std::string& key) {
    return Run([&](PostgresConnection& c) -> std::int64_t {
        const auto r = c.Exec(
            "SELECT locked_until FROM rate_limits WHERE limiter = $1 AND key = $2", {limiter, key});
        return r.Rows() == 0 ? 0 : r.Int(0, 0);
    });
}

void PostgresStore::ClearRateEvents(const std::string& limiter, const std::string& key) {
    Run([&](PostgresConnection& c) {
        c.Exec("DELETE FROM rate_limits WHERE limiter = $1 AND key = $2", {limiter, key});
    });
}

// Both times must have passed. At now = 1000, a row whose window ended at 900 but which is locked
// until 1200 stays, or pruning would end the lockout early.
void PostgresStore::PruneRateEvents(std::int64_t now) {
    Run([&](PostgresConnection& c) {
        c.Exec("DELETE FROM rate_limits WHERE window_end <= $1 AND locked_until <= $1", {now});
    });
}

// RETURNING yields one row for a successful insert and a failed one throws, so reading row 0 needs
// no check.
std::int64_t PostgresStore::InsertStory(const Story& story) {
    return Run([&](PostgresConnection& c) {
        return c
            .Exec("INSERT INTO stories (account_id, product_id, caption, original_filename, "
                  "stored_file, size, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7) "
                  "RETURNING id",
                  {story.accountId, story.productId, story.caption, story.originalFilename,
                   story.storedFile, story.size, story.createdAt})
            .Int(0, 0);
    });
}

std::vector<Store::Story> PostgresStore::ListStories() {
    return Run([](PostgresConnection& c) {
        const auto r = c.Exec("SELECT account_id, product_id, caption, original_filename, "
                              "stored_file, size, created_at FROM stories ORDER BY id");
        std::vector<Story> stories;
        for (int i = 0; i < r.Rows(); ++i) {
            // Filled by position, so the SELECT list has to follow the order of Story's fields.
            stories.push_back(Story{r.Int(i, 0), r.Int(i, 1), r.Text(i, 2), r.Text(i, 3),
                                    r.Text(i, 4), r.Int(i, 5), r.Int(i, 6)});
        }
        return stories;
    });
}

void PostgresStore::InsertEvent(const Event& event) {
    Run([&](PostgresConnection& c) {
        c.Exec("INSERT INTO events (account_id, product_id, action, created_at) "
               "VALUES ($1, $2, $3, $4)",
               {event.accountId, event.productId, event.action, event.createdAt});
    });
}

// Sorted by id, and filled by position like the stories above.
std::vector<Store::Event> PostgresStore::ListEvents() {
    return Run([](PostgresConnection& c) {
        const auto r =
            c.Exec("SELECT account_id, product_id, action, created_at FROM events ORDER BY id");
        std::vector<Event> events;
        for (int i = 0; i < r.Rows(); ++i) {
            events.push_back(Event{r.Int(i, 0), r.Int(i, 1), r.Text(i, 2), r.Int(i, 3)});
        }
        return events;
    });
}

// Returns false when the code already exists: DO NOTHING then affects 0 rows and the earlier
// discount stays untouched. The caller learns of a duplicate without an exception.
bool PostgresStore::InsertDiscount(const Discount& discount) {
    return Run([&](PostgresConnection& c) {
        return c.Exec("INSERT INTO discounts (code, account_id, product_id, beacon_id, "
                      "shop_id, created_at) VALUES ($1, $2, $3, $4, $5, $6) "
                      "ON CONFLICT (code) DO NOTHING",
                      {discount.code, discount.accountId, discount.productId, discount.beaconId,
                       discount.shopId, discount.createdAt})
                   .Affected() == 1;
    });
}

// `seq` settles the order of discounts created at the same time, so repeated calls list them
// alike.
std::vector<Store::Discount> PostgresStore::ListDiscounts() {
    return Run([](PostgresConnection& c) {
        const auto r = c.Exec("SELECT code, account_id, product_id, beacon_id, shop_id, "
                              "created_at FROM discounts ORDER BY created_at, seq");
        std::vector<Discount> discounts;
        for (int i = 0; i < r.Rows(); ++i) {
            Discount d{r.Text(i, 0), r.Int(i, 1),  r.Int(i, 2),
                       r.Text(i, 3), std::nullopt, r.Int(i, 5)};
            // The shop is optional. Int throws on a NULL cell, so it is read only after this test,
            // and shopId otherwise stays empty.
            if (!r.IsNull(i, 4)) {
                d.shopId = r.Int(i, 4);
            }
            discounts.push_back(std::move(d));
        }
        return discounts;
    });
}

} // namespace Brindle::Server
