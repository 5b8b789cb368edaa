/*
 * Keeps accounts, codes, tokens, the catalogue, rate limits and the app's reports in a SQLite
 * database over a single connection. Construction restricts the files, opens the database, turns
 * on the write-ahead log and migrates the schema. After that, queries run under m_Mutex, because
 * the connection is opened without SQLite's own locking; helpers that do not lock expect their
 * caller to hold it. Changes of several statements run in a Transaction, and those to the
 * catalogue or to revocations also raise a change mark inside it and call NoteLocalChange after
 * the commit.
 */
#include "core/SqliteStore.h"

#include "core/CatalogueTexts.h"
#include "core/PrivateFile.h"
#include "core/SqliteStatement.h"
#include "core/StoreSchema.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace Brindle::Server {

namespace {

// A write transaction bound to a scope: leaving it without Commit, by a return or an exception,
// undoes its work. BEGIN IMMEDIATE takes the write lock at the start, so what is read inside
// cannot be changed by another process before the writes that depend on it.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : m_Db(db) {
        SqliteStatement(db, "BEGIN IMMEDIATE").Execute();
    }
    ~Transaction() {
        if (!m_Committed) {
            // Uses sqlite3_exec rather than SqliteStatement, whose exceptions would end the
            // program if thrown from a destructor during unwinding.
            sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        SqliteStatement(m_Db, "COMMIT").Execute();
        // Set only after COMMIT has succeeded; if it throws, the destructor still rolls back.
        m_Committed = true;
    }

private:
    sqlite3* m_Db;
    bool m_Committed{false};
};

// The column numbers follow the order of kAccountColumns, so the two have to change together.
Store::Account ReadAccount(const SqliteStatement& s) {
    Store::Account a;
    a.id = s.Int(0);
    a.username = s.Text(1);
    a.email = s.Text(2);
    a.name = s.Text(3);
    a.passwordHash = s.Text(4);
    a.confirmed = s.Int(5) != 0;
    a.achievementPoints = s.Int(6);
    a.createdAt = s.Int(7);
    return a;
}

// Ends in a space because the callers append their WHERE clause directly to it.
constexpr const char* kAccountColumns =
    "SELECT id, username, email, name, password_hash, confirmed, achievement_points, created_at "
    "FROM accounts ";

// The database holds password hashes and code digests: owner-only. SQLite
// gives its journal, WAL and shared-memory files the database file's mode,
// so the file is made (or made so) before SQLite opens it; companions left
// by an older start are restricted too.
void RestrictFiles(const std::string& path) {
    // An empty path and ":memory:" name databases without a lasting file, so there is nothing to
    // restrict; a path starting with "file:" is left alone as well.
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) {
        return;
    }
    if (auto restricted = PrivateFile::Restrict(path); !restricted) {
        throw std::runtime_error(restricted.ErrorText());
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        if (std::filesystem::exists(path + suffix, ec)) {
            // Unlike for the database file itself, a failure here does not stop the start.
            static_cast<void>(PrivateFile::Restrict(path + suffix));
        }
    }
}

} // namespace

SqliteStore::SqliteStore(const std::string& path) {
    RestrictFiles(path);
    if (sqlite3_open_v2(path.c_str(), &m_Db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. SQLite usually
        // hands out a connection even when opening fails, and it has to be closed; it is null only
        // when memory ran out, and closing null does nothing.
        const std::string message = m_Db ? sqlite3_errmsg(m_Db) : "out of memory";
        sqlite3_close(m_Db);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here.
    try {
        // Set first, so that the statements after it wait up to five seconds for another process's
        // lock rather than failing at once.
        sqlite3_busy_timeout(m_Db, 5000);
        UseWriteAheadLog();
        // Foreign keys are a setting of the connection, not of the file, and SQLite ignores a
        // change to it inside a transaction, so this comes before Migrate opens one.
        RunScript("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
        Migrate();
    } catch (...) {
        sqlite3_close(m_Db);
        throw;
    }
}

void SqliteStore::UseWriteAheadLog() {
    // Another process opening the same new file at this moment holds the
    // lock this needs, and SQLite answers busy here without waiting, so the
    // wait is ours: up to the busy timeout.
    for (int tries = 0;; ++tries) {
        const int rc = sqlite3_exec(m_Db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            return;
        }
        // Five hundred pauses of 10 ms make up the five seconds; the attempt after the last pause
        // throws if the database is still busy. Errors other than busy or locked throw at once, as
        // waiting would not cure them.
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= 500) {
            throw std::runtime_error(std::string("cannot use the write-ahead log: ") +
                                     sqlite3_errmsg(m_Db));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SqliteStore::~SqliteStore() {
    // sqlite3_close refuses while statements are open; here each statement is local to a method
    // and finalised when that method ends.
    sqlite3_close(m_Db);
}

int SqliteStore::LatestSchemaVersion() {
    return StoreSchema::LatestVersion();
}

// Takes no lock and opens no transaction: Migrate calls it inside its own, so that a failing
// statement undoes the whole step.
void SqliteStore::RunScript(const char* sql) {
    // Constant schema text only: each statement is prepared and run in turn.
    const char* rest = sql;
    while (rest != nullptr && *rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_Db, rest, -1, &statement, &tail) != SQLITE_OK) {
            throw std::runtime_error(std::string("schema: ") + sqlite3_errmsg(m_Db));
        }
        // SQLite gives a null statement when the remaining piece holds only white space or a
        // comment; tail still moves past it.
        if (statement != nullptr) {
            int rc = SQLITE_ROW;
            while (rc == SQLITE_ROW) {
                rc = sqlite3_step(statement);
            }
            // Finalised before the result is checked, so that the throw below does not leak the
            // statement.
            sqlite3_finalize(statement);
            if (rc != SQLITE_DONE) {
                throw std::runtime_error(std::string("schema: ") + sqlite3_errmsg(m_Db));
            }
        }
        rest = tail;
    }
}

// SQLite starts a new file at version 0, so that number means no step has run yet. The caller
// provides the lock, or runs during construction when no other thread has the store.
int SqliteStore::ReadUserVersion() {
    SqliteStatement s(m_Db, "PRAGMA user_version");
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

// Brings the schema up one version per transaction. A file at version 3 with 5 as the latest runs
// steps 4 and 5, and the third pass finds nothing to do and returns. A step and its new version
// number commit together, so an interrupted start leaves the file at a whole version and the next
// start goes on from there.
void SqliteStore::Migrate() {
    // The version is read inside each step's write transaction, so that of
    // two processes opening a new file at once the second finds the first's
    // steps done rather than running them again.
    for (;;) {
        Transaction transaction(m_Db);
        const int current = ReadUserVersion();
        // A schema from a newer server is refused before anything is written to it.
        if (current > LatestSchemaVersion()) {
            throw std::runtime_error("database schema version " + std::to_string(current) +
                                     " is newer than this server");
        }
        if (current == LatestSchemaVersion()) {
            transaction.Commit();
            return;
        }
        RunScript(StoreSchema::Step(current + 1, StoreSchema::Dialect::Sqlite));
        // PRAGMA takes no bound values; the number is our own constant.
        RunScript(("PRAGMA user_version=" + std::to_string(current + 1)).c_str());
        transaction.Commit();
    }
}

int SqliteStore::SchemaVersion() {
    std::lock_guard lock(m_Mutex);
    return ReadUserVersion();
}

Store::ChangeMarks SqliteStore::ReadChangeMarks() {
    std::lock_guard lock(m_Mutex);
    ChangeMarks marks;
    // A row with any name other than "catalogue" sets the revocations mark, so a third kind of
    // mark would need its own case here.
    SqliteStatement s(m_Db, "SELECT name, value FROM change_marks");
    while (s.Step()) {
        (s.Text(0) == "catalogue" ? marks.catalogue : marks.revocations) = s.Int(1);
    }
    return marks;
}

// Runs inside the caller's transaction and lock, so that other processes see the raised mark and
// the change it stands for together. The addition is done in SQL, which keeps raises by several
// processes from overwriting each other. A name without a row changes nothing.
void SqliteStore::RaiseMark(const char* name) {
    SqliteStatement(m_Db, "UPDATE change_marks SET value = value + 1 WHERE name = ?1")
        .Bind(1, std::string(name))
        .Execute();
}

// Sets id only when the result is Created. If both the user name and the address are in use, the
// user name is reported, as it is looked up first.
Store::CreateResult SqliteStore::CreateAccount(const Account& account, std::int64_t& id) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    {
        // Each lookup has its own block, so its statement is finalised before the insert. An early
        // return leaves the transaction uncommitted, which rolls it back.
        SqliteStatement s(m_Db, "SELECT 1 FROM accounts WHERE username = ?1");
        if (s.Bind(1, account.username).Step()) {
            return CreateResult::UsernameTaken;
        }
    }
    {
        SqliteStatement s(m_Db, "SELECT 1 FROM accounts WHERE email = ?1");
        if (s.Bind(1, account.email).Step()) {
            return CreateResult::EmailTaken;
        }
    }
    SqliteStatement insert(m_Db, "INSERT INTO accounts (username, email, name, password_hash, "
                                 "confirmed, achievement_points, created_at) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, account.username)
        .Bind(2, account.email)
        .Bind(3, account.name)
        .Bind(4, account.passwordHash)
        .Bind(5, std::int64_t{account.confirmed ? 1 : 0})
        .Bind(6, account.achievementPoints)
        .Bind(7, account.createdAt);
    // A constraint violation that the two lookups did not foresee is answered as UsernameTaken as
    // well.
    if (!insert.Execute()) {
        return CreateResult::UsernameTaken;
    }
    // The row id belongs to the connection's latest insert, so it has to be read before the lock
    // is released.
    id = sqlite3_last_insert_rowid(m_Db);
    transaction.Commit();
    return CreateResult::Created;
}

// The where text becomes part of the SQL, so it has to be a constant clause with the single
// parameter ?1; the outside value travels in key and is bound. The method takes the lock itself,
// which is why its two callers do not.
std::optional<Store::Account> SqliteStore::FindAccount(const char* where, const std::string& key) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, std::string(kAccountColumns) + where);
    s.Bind(1, key);
    if (!s.Step()) {
        return std::nullopt;
    }
    return ReadAccount(s);
}

std::optional<Store::Account> SqliteStore::FindAccountById(std::int64_t id) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, std::string(kAccountColumns) + "WHERE id = ?1");
    s.Bind(1, id);
    if (!s.Step()) {
        return std::nullopt;
    }
    return ReadAccount(s);
}

std::optional<Store::Account> SqliteStore::FindAccountByUsername(const std::string& username) {
    return FindAccount("WHERE username = ?1", username);
}

std::optional<Store::Account> SqliteStore::FindAccountByEmail(const std::string& email) {
    return FindAccount("WHERE email = ?1", email);
}

void SqliteStore::SetConfirmed(std::int64_t accountId) {
    std::lock_guard lock(m_Mutex);
    // An id without an account matches no row and passes silently.
    SqliteStatement(m_Db, "UPDATE accounts SET confirmed = 1 WHERE id = ?1")
        .Bind(1, accountId)
        .Execute();
}

void SqliteStore::SetPasswordHash(std::int64_t accountId, const std::string& hash) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement(m_Db, "UPDATE accounts SET password_hash = ?2 WHERE id = ?1")
        .Bind(1, accountId)
        .Bind(2, hash)
        .Execute();
}

// Stores the achievement and adds its points to the account's running total in one transaction, so
// the total stays in step with the rows. With 40 points on the account, an achievement of 15
// returns 55.
std::int64_t SqliteStore::AddAchievement(const Achievement& achievement) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    SqliteStatement(m_Db, "INSERT INTO achievements (account_id, product_id, points, play_time, "
                          "created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, achievement.accountId)
        .Bind(2, achievement.productId)
        .Bind(3, achievement.points)
        .Bind(4, achievement.playTime)
        .Bind(5, achievement.createdAt)
        .Execute();
    SqliteStatement(m_Db, "UPDATE accounts SET achievement_points = achievement_points + ?2 "
                          "WHERE id = ?1")
        .Bind(1, achievement.accountId)
        .Bind(2, achievement.points)
        .Execute();
    SqliteStatement total(m_Db, "SELECT achievement_points FROM accounts WHERE id = ?1");
    total.Bind(1, achievement.accountId);
    // Read before the commit, so that no other process's achievement can slip into the answer; 0
    // when the account does not exist.
    const std::int64_t points = total.Step() ? total.Int(0) : 0;
    transaction.Commit();
    return points;
}

void SqliteStore::StoreCode(std::int64_t accountId, const std::string& purpose, const Code& code) {
    std::lock_guard lock(m_Mutex);
    // A row that conflicts with the new one is deleted along with its failed attempts, so the
    // count starts from the one given in code.
    SqliteStatement(m_Db, "INSERT OR REPLACE INTO codes (account_id, purpose, digest, expires_at, "
                          "failed_attempts) VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, accountId)
        .Bind(2, purpose)
        .Bind(3, code.digest)
        .Bind(4, code.expiresAt)
        .Bind(5, std::int64_t{code.failedAttempts})
        .Execute();
}

// Answers the stored row even if it has expired or used up its attempts; RedeemCode is where those
// rules are applied.
std::optional<Store::Code> SqliteStore::FindCode(std::int64_t accountId,
                                                 const std::string& purpose) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT digest, expires_at, failed_attempts FROM codes "
                            "WHERE account_id = ?1 AND purpose = ?2");
    s.Bind(1, accountId).Bind(2, purpose);
    if (!s.Step()) {
        return std::nullopt;
    }
    return Code{s.Text(0), s.Int(1), static_cast<int>(s.Int(2))};
}

// Uses up a code if it matches, is unexpired and has attempts left; otherwise it counts a failure.
// With maxAttempts 5, five wrong tries raise the count from 0 to 5. A sixth try fails even with
// the right digest, and removes the row.
bool SqliteStore::RedeemCode(std::int64_t accountId, const std::string& purpose,
                             const std::string& digest, std::int64_t now, int maxAttempts) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    // The delete is both the check and the use, so of two requests bringing the same code just one
    // finds the row.
    SqliteStatement(m_Db, "DELETE FROM codes WHERE account_id = ?1 AND purpose = ?2 "
                          "AND digest = ?3 AND expires_at > ?4 AND failed_attempts < ?5")
        .Bind(1, accountId)
        .Bind(2, purpose)
        .Bind(3, digest)
        .Bind(4, now)
        .Bind(5, std::int64_t{maxAttempts})
        .Execute();
    // sqlite3_changes speaks of the latest completed write, so it is read before the next
    // statement runs.
    const bool redeemed = sqlite3_changes(m_Db) == 1;
    if (!redeemed) {
        // A code whose expires_at equals now counts as expired: the delete above needs a later
        // time, and this one accepts an equal one.
        SqliteStatement(m_Db, "DELETE FROM codes WHERE account_id = ?1 AND purpose = ?2 "
                              "AND (expires_at <= ?3 OR failed_attempts >= ?4)")
            .Bind(1, accountId)
            .Bind(2, purpose)
            .Bind(3, now)
            .Bind(4, std::int64_t{maxAttempts})
            .Execute();
        // Counts the failure on a code that is still usable; after the delete above has removed
        // the row, this matches nothing.
        SqliteStatement(m_Db, "UPDATE codes SET failed_attempts = failed_attempts + 1 "
                              "WHERE account_id = ?1 AND purpose = ?2")
            .Bind(1, accountId)
            .Bind(2, purpose)
            .Execute();
    }
    transaction.Commit();
    return redeemed;
}

void SqliteStore::CreateClient(const std::string& clientId, const std::string& secretDigest,
                               const std::string& name) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement(m_Db, "INSERT OR REPLACE INTO clients (client_id, secret_digest, name) "
                          "VALUES (?1, ?2, ?3)")
        .Bind(1, clientId)
        .Bind(2, secretDigest)
        .Bind(3, name)
        .Execute();
}

std::optional<std::string> SqliteStore::FindClientSecretDigest(const std::string& clientId) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT secret_digest FROM clients WHERE client_id = ?1");
    s.Bind(1, clientId);
    if (!s.Step()) {
        return std::nullopt;
    }
    return s.Text(0);
}

// Expects the lock to be held, so that RotateRefreshToken can insert both new tokens within its
// own transaction.
void SqliteStore::InsertTokenLocked(const Token& token) {
    SqliteStatement(m_Db, "INSERT INTO tokens (digest, kind, account_id, client_id, session_id, "
                          "expires_at, revoked) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .Bind(1, token.digest)
        .Bind(2, std::int64_t{static_cast<int>(token.kind)})
        .Bind(3, token.accountId)
        .Bind(4, token.clientId)
        .Bind(5, token.sessionId)
        .Bind(6, token.expiresAt)
        .Bind(7, std::int64_t{token.revoked ? 1 : 0})
        .Execute();
}

void SqliteStore::InsertToken(const Token& token) {
    std::lock_guard lock(m_Mutex);
    InsertTokenLocked(token);
}

// Revoked and expired tokens are returned too, with both facts in their fields, so finding a token
// does not mean that it is valid.
std::optional<Store::Token> SqliteStore::FindToken(const std::string& digest) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT digest, kind, account_id, client_id, session_id, expires_at, "
                            "revoked FROM tokens WHERE digest = ?1");
    s.Bind(1, digest);
    if (!s.Step()) {
        return std::nullopt;
    }
    Token t;
    t.digest = s.Text(0);
    t.kind = s.Int(1) == 1 ? TokenKind::Refresh : TokenKind::Access;
    t.accountId = s.Int(2);
    t.clientId = s.Text(3);
    t.sessionId = s.Text(4);
    t.expiresAt = s.Int(5);
    t.revoked = s.Int(6) != 0;
    return t;
}

// Exchanges a refresh token for a new pair in one transaction. The answer is false, with nothing
// changed, when the old digest is unknown, is not a refresh token, or was revoked before.
bool SqliteStore::RotateRefreshToken(const std::string& oldDigest, const Token& access,
                                     const Token& refresh) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    // The condition on revoked makes this a test and a set in one: if two requests present the
    // same refresh token, the first changes one row and the second changes none.
    SqliteStatement revoke(m_Db, "UPDATE tokens SET revoked = 1 WHERE digest = ?1 AND kind = 1 "
                                 "AND revoked = 0");
    revoke.Bind(1, oldDigest).Execute();
    if (sqlite3_changes(m_Db) != 1) {
        return false;
    }
    // The access tokens of the old pair go with it.
    SqliteStatement(m_Db, "UPDATE tokens SET revoked = 1 WHERE session_id = ?1 AND kind = 0")
        .Bind(1, refresh.sessionId)
        .Execute();
    // Inserted after the revocation above, which would otherwise catch the new access token too,
    // as it covers the whole session.
    InsertTokenLocked(access);
    InsertTokenLocked(refresh);
    RaiseMark("revocations");
    transaction.Commit();
    // Comes after the commit, so that a change which was rolled back is not announced.
    NoteLocalChange();
    return true;
}

void SqliteStore::RevokeSession(const std::string& sessionId) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    // Has no condition on the kind, so the session's access and refresh tokens end together.
    SqliteStatement(m_Db, "UPDATE tokens SET revoked = 1 WHERE session_id = ?1")
        .Bind(1, sessionId)
        .Execute();
    RaiseMark("revocations");
    transaction.Commit();
    NoteLocalChange();
}

// Revokes the tokens of the account in all sessions except keepSessionId; an id that matches none
// of its sessions revokes them all.
void SqliteStore::RevokeAccountSessions(std::int64_t accountId, const std::string& keepSessionId) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    SqliteStatement(m_Db,
                    "UPDATE tokens SET revoked = 1 WHERE account_id = ?1 AND session_id != ?2")
        .Bind(1, accountId)
        .Bind(2, keepSessionId)
        .Execute();
    RaiseMark("revocations");
    transaction.Commit();
    NoteLocalChange();
}

void SqliteStore::DeleteExpiredTokens(std::int64_t now) {
    std::lock_guard lock(m_Mutex);
    // No mark is raised, since the deleted tokens had already run out. One that expires exactly at
    // now stays until a later call.
    SqliteStatement(m_Db, "DELETE FROM tokens WHERE expires_at < ?1").Bind(1, now).Execute();
}

void SqliteStore::UpsertShop(const Shop& shop) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    SqliteStatement(m_Db,
                    "INSERT OR REPLACE INTO shops (id, picture, longitude, latitude, "
                    "beacon_id, map_url, phone, texts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .Bind(1, shop.id)
        .Bind(2, shop.picture)
        .Bind(3, shop.longitude)
        .Bind(4, shop.latitude)
        .Bind(5, shop.beaconId)
        .Bind(6, shop.mapUrl)
        .Bind(7, shop.phone)
        .Bind(8, CatalogueTexts::ShopToJson(shop.texts))
        .Execute();
    RaiseMark("catalogue");
    transaction.Commit();
    NoteLocalChange();
}

// Replaces a product with its shop links and assets as a whole. One transaction covers it all, so
// a reader in another process sees either the old product or the new one, not a product whose
// assets are half written.
void SqliteStore::UpsertProduct(const Product& product) {
    std::lock_guard lock(m_Mutex);
    Transaction transaction(m_Db);
    // The old assets and links go first; otherwise those that the new version no longer lists
    // would stay behind. The product row is then written before the rows that refer to it.
    SqliteStatement(m_Db, "DELETE FROM assets WHERE product_id = ?1").Bind(1, product.id).Execute();
    SqliteStatement(m_Db, "DELETE FROM product_shops WHERE product_id = ?1")
        .Bind(1, product.id)
        .Execute();
    SqliteStatement(m_Db, "INSERT OR REPLACE INTO products (id, discount, marker_width, "
                          "presentation_template, marker, cover, creator_image, creator_video, "
                          "texts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .Bind(1, product.id)
        .Bind(2, std::int64_t{product.discount})
        .Bind(3, std::int64_t{product.markerWidth})
        .Bind(4, std::int64_t{product.presentationTemplate})
        .Bind(5, product.marker)
        .Bind(6, product.cover)
        .Bind(7, product.creatorImage)
        .Bind(8, product.creatorVideo)
        .Bind(9, CatalogueTexts::ProductToJson(product.texts))
        .Execute();
    // The position keeps the list's order, by which the loaders sort: shops 7 and 3 are stored at
    // 0 and 1 and come back as 7, 3 rather than by id.
    std::int64_t position = 0;
    for (const std::int64_t shopId : product.shopIds) {
        SqliteStatement(m_Db, "INSERT INTO product_shops (product_id, position, shop_id) "
                              "VALUES (?1, ?2, ?3)")
            .Bind(1, product.id)
            .Bind(2, position++)
            .Bind(3, shopId)
            .Execute();
    }
    position = 0;
    for (const Asset& asset : product.assets) {
        SqliteStatement insert(m_Db, "INSERT OR REPLACE INTO assets (id, product_id, position, "
                                     "type, url, duration, audio, texts) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        insert.Bind(1, asset.id)
            .Bind(2, product.id)
            .Bind(3, position++)
            .Bind(4, std::int64_t{asset.type})
            .Bind(5, asset.url)
            .Bind(6, std::int64_t{asset.duration})
            .Bind(7, asset.audio)
            .Bind(8, CatalogueTexts::AssetToJson(asset.texts))
            .Execute();
    }
    RaiseMark("catalogue");
    transaction.Commit();
    NoteLocalChange();
}

std::vector<Store::Shop> SqliteStore::ListShops() {
    std::lock_guard lock(m_Mutex);
    return LoadShops();
}

// Expects the caller to hold the lock, as do LoadAssets and LoadProductShops. The column numbers
// below follow the order of the SELECT.
std::vector<Store::Shop> SqliteStore::LoadShops() {
    SqliteStatement s(m_Db, "SELECT id, picture, longitude, latitude, beacon_id, map_url, phone, "
                            "texts FROM shops ORDER BY id");
    std::vector<Shop> shops;
    while (s.Step()) {
        Shop shop;
        shop.id = s.Int(0);
        shop.picture = s.Text(1);
        shop.longitude = s.Text(2);
        shop.latitude = s.Text(3);
        shop.beaconId = s.Text(4);
        shop.mapUrl = s.Text(5);
        shop.phone = s.Text(6);
        shop.texts = CatalogueTexts::ShopFromJson(s.Text(7));
        shops.push_back(std::move(shop));
    }
    return shops;
}

std::vector<Store::Asset> SqliteStore::LoadAssets(std::int64_t productId) {
    SqliteStatement s(m_Db, "SELECT id, type, url, duration, audio, texts FROM assets "
                            "WHERE product_id = ?1 ORDER BY position");
    s.Bind(1, productId);
    std::vector<Asset> assets;
    while (s.Step()) {
        Asset asset;
        asset.id = s.Int(0);
        asset.type = static_cast<int>(s.Int(1));
        asset.url = s.Text(2);
        asset.duration = static_cast<int>(s.Int(3));
        asset.audio = s.Text(4);
        asset.texts = CatalogueTexts::AssetFromJson(s.Text(5));
        assets.push_back(std::move(asset));
    }
    return assets;
}

std::vector<std::int64_t> SqliteStore::LoadProductShops(std::int64_t productId) {
    SqliteStatement s(m_Db, "SELECT shop_id FROM product_shops WHERE product_id = ?1 "
                            "ORDER BY position");
    s.Bind(1, productId);
    std::vector<std::int64_t> ids;
    while (s.Step()) {
        ids.push_back(s.Int(0));
    }
    return ids;
}

// Loads one product, or the whole catalogue when id is empty. Only the single product comes with
// its assets; in the whole list the assets stay empty and just the shop ids are filled in.
std::vector<Store::Product> SqliteStore::LoadProducts(std::optional<std::int64_t> id) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT id, discount, marker_width, presentation_template, marker, "
                            "cover, creator_image, creator_video, texts FROM products "
                            "WHERE ?1 IS NULL OR id = ?1 ORDER BY id");
    // An empty id is bound as NULL, which makes the first half of the condition true for each row,
    // so one statement serves both cases.
    s.Bind(1, id);
    std::vector<Product> products;
    while (s.Step()) {
        Product p;
        p.id = s.Int(0);
        p.discount = static_cast<int>(s.Int(1));
        p.markerWidth = static_cast<int>(s.Int(2));
        p.presentationTemplate = static_cast<int>(s.Int(3));
        p.marker = s.Text(4);
        p.cover = s.Text(5);
        p.creatorImage = s.Text(6);
        p.creatorVideo = s.Text(7);
        p.texts = CatalogueTexts::ProductFromJson(s.Text(8));
        products.push_back(std::move(p));
    }
    // At most a few queries for one product; the same loop over the whole catalogue would cost two
    // queries per product.
    if (id) {
        for (Product& p : products) {
            p.shopIds = LoadProductShops(p.id);
            p.assets = LoadAssets(p.id);
        }
        return products;
    }
    // The whole list: every product's shops in one pass rather than a query each.
    SqliteStatement shops(m_Db, "SELECT product_id, shop_id FROM product_shops "
                                "ORDER BY product_id, position");
    // Walks both results side by side, which works because both are sorted by product id. With
    // products 1, 2, 4 and links for 1, 3, 4, the link for 3 moves the iterator past 2 to 4, finds
    // no match and is skipped; the link for 4 then attaches. The iterator does not go back, so
    // changing either ORDER BY would lose links.
    auto product = products.begin();
    while (shops.Step()) {
        const std::int64_t productId = shops.Int(0);
        while (product != products.end() && product->id < productId) {
            ++product;
        }
        if (product != products.end() && product->id == productId) {
            product->shopIds.push_back(shops.Int(1));
        }
    }
    return products;
}

// The products come without assets; FindProduct is the way to get those.
std::vector<Store::Product> SqliteStore::ListProducts() {
    return LoadProducts(std::nullopt);
}

std::optional<Store::Product> SqliteStore::FindProduct(std::int64_t id) {
    auto products = LoadProducts(id);
    if (products.empty()) {
        return std::nullopt;
    }
    // The vector is local and about to end, so the product is moved out rather than copied with
    // its texts and assets.
    return std::move(products.front());
}

bool SqliteStore::ProductExists(std::int64_t id) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT 1 FROM products WHERE id = ?1");
    return s.Bind(1, id).Step();
}

std::optional<std::int64_t> SqliteStore::FindShopByBeacon(const std::string& beaconId) {
    std::lock_guard lock(m_Mutex);
    // NOCASE ignores case for ASCII letters only. Where several shops carry the same beacon, the
    // lowest id wins, so the answer does not vary between calls.
    SqliteStatement s(m_Db, "SELECT id FROM shops WHERE beacon_id = ?1 COLLATE NOCASE "
                            "AND beacon_id != '' ORDER BY id LIMIT 1");
    if (!s.Bind(1, beaconId).Step()) {
        return std::nullopt;
    }
    return s.Int(0);
}

void SqliteStore::RecordRateEvent(const RateRule& rule, const std::string& key, std::int64_t now) {
    std::lock_guard lock(m_Mutex);
    // The statement's text comes from StoreSchema, so its parameters and the six values bound here
    // have to keep the same order.
    SqliteStatement(m_Db, StoreSchema::RecordRateEvent(StoreSchema::Dialect::Sqlite))
        .Bind(1, rule.limiter)
        .Bind(2, key)
        .Bind(3, now)
        .Bind(4, std::int64_t{rule.limit})
        .Bind(5, rule.window)
        .Bind(6, rule.lockout)
        .Execute();
}

std::int64_t SqliteStore::RateLockedUntil(const std::string& limiter, const std::string& key) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT locked_until FROM rate_limits WHERE limiter = ?1 AND key = ?2");
    // A key without a row answers 0, a time long past, which reads as not locked.
    return s.Bind(1, limiter).Bind(2, key).Step() ? s.Int(0) : 0;
}

void SqliteStore::ClearRateEvents(const std::string& limiter, const std::string& key) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement(m_Db, "DELETE FROM rate_limits WHERE limiter = ?1 AND key = ?2")
        .Bind(1, limiter)
        .Bind(2, key)
        .Execute();
}

void SqliteStore::PruneRateEvents(std::int64_t now) {
    std::lock_guard lock(m_Mutex);
    // Both times have to be over. With window_end 100 and locked_until 500, the row survives a
    // call at 200, since deleting it would lift the lock-out early, and goes at 500.
    SqliteStatement(m_Db, "DELETE FROM rate_limits WHERE window_end <= ?1 AND locked_until <= ?1")
        .Bind(1, now)
        .Execute();
}

std::int64_t SqliteStore::InsertStory(const Story& story) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement(m_Db, "INSERT INTO stories (account_id, product_id, caption, "
                          "original_filename, stored_file, size, created_at) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .Bind(1, story.accountId)
        .Bind(2, story.productId)
        .Bind(3, story.caption)
        .Bind(4, story.originalFilename)
        .Bind(5, story.storedFile)
        .Bind(6, story.size)
        .Bind(7, story.createdAt)
        .Execute();
    // Read under the same lock as the insert; otherwise another thread's insert could come in
    // between and its id be returned.
    return sqlite3_last_insert_rowid(m_Db);
}

std::vector<Store::Story> SqliteStore::ListStories() {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT account_id, product_id, caption, original_filename, "
                            "stored_file, size, created_at FROM stories ORDER BY id");
    std::vector<Story> stories;
    while (s.Step()) {
        // The fields are filled by position, so the SELECT has to list its columns in the order of
        // Story's members.
        stories.push_back(
            Story{s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5), s.Int(6)});
    }
    return stories;
}

void SqliteStore::InsertEvent(const Event& event) {
    std::lock_guard lock(m_Mutex);
    SqliteStatement(m_Db, "INSERT INTO events (account_id, product_id, action, created_at) "
                          "VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, event.accountId)
        .Bind(2, event.productId)
        .Bind(3, event.action)
        .Bind(4, event.createdAt)
        .Execute();
}

std::vector<Store::Event> SqliteStore::ListEvents() {
    std::lock_guard lock(m_Mutex);
    SqliteStatement s(m_Db, "SELECT account_id, product_id, action, created_at FROM events "
                            "ORDER BY id");
    std::vector<Event> events;
    while (s.Step()) {
        events.push_back(Event{s.Int(0), s.Int(1), s.Text(2), s.Int(3)});
    }
    return events;
}

// Answers false when a constraint is violated, for example by a code that already exists, so the
// caller can tell this from a failure of the database, which throws.
bool SqliteStore::InsertDiscount(const Discount& discount) {
    std::lock_guard lock(m_Mutex);
    return SqliteStatement(m_Db, "INSERT INTO discounts (code, account_id, product_id, beacon_id, "
                                 "shop_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, discount.code)
        .Bind(2, discount.accountId)
        .Bind(3, discount.productId)
        .Bind(4, discount.beaconId)
        .Bind(5, discount.shopId)
        .Bind(6, discount.createdAt)
        .Execute();
}

std::vector<Store::Discount> SqliteStore::ListDiscounts() {
    std::lock_guard lock(m_Mutex);
    // The rowid orders discounts that were created at the same time.
    SqliteStatement s(m_Db, "SELECT code, account_id, product_id, beacon_id, shop_id, created_at "
                            "FROM discounts ORDER BY created_at, rowid");
    std::vector<Discount> discounts;
    while (s.Step()) {
        Discount d{s.Text(0), s.Int(1), s.Int(2), s.Text(3), std::nullopt, s.Int(5)};
        // Int would read NULL as 0, so the test keeps a discount without a shop apart from one for
        // a shop with id 0.
        if (!s.IsNull(4)) {
            d.shopId = s.Int(4);
        }
        discounts.push_back(std::move(d));
    }
    return discounts;
}

} // namespace Brindle::Server
