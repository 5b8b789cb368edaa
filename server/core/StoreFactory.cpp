/*
 * Chooses the database back end from one configured string and hands the caller sole ownership of
 * the opened store. The same prefix test decides which store is built and how the string may be
 * logged.
 */
#include "core/StoreFactory.h"

#include "core/PostgresConnection.h"
#include "core/PostgresStore.h"
#include "core/SqliteStore.h"

#include <stdexcept>

namespace Brindle::Server {

bool StoreFactory::IsPostgresUrl(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::string StoreFactory::Describe(const std::string& database) {
    return IsPostgresUrl(database) ? PostgresConnection::Describe(database) : database;
}

std::unique_ptr<Store> StoreFactory::Open(const ServerConfig& config, ServerLog& log) {
    if (!IsPostgresUrl(config.databasePath)) {
        auto store = std::make_unique<SqliteStore>(config.databasePath);
        log.Info("database " + config.databasePath + " (SQLite)");
        return store;
    }
    if (config.codeKeyFile.empty() || config.uploadDir.empty()) {
        throw std::runtime_error("with a PostgreSQL database the code key file and the upload "
                                 "folder must be given");
    }
    auto store = std::make_unique<PostgresStore>(config.databasePath, config.databaseConnections);
    // Goes through Describe because the raw URL may carry a password.
    log.Info("database " + Describe(config.databasePath) + " (PostgreSQL, up to " +
             std::to_string(config.databaseConnections) + " connections)");
    return store;
}

} // namespace Brindle::Server
