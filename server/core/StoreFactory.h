#pragma once

#include "core/ServerConfig.h"
#include "core/ServerLog.h"
#include "core/Store.h"

#include <memory>
#include <string>

namespace Brindle::Server {

// Opens the store that the settings name: a postgresql:// (or postgres://)
// URL opens PostgreSQL, anything else is a SQLite file.
class StoreFactory {
public:
    static bool IsPostgresUrl(const std::string& database);
    // The database as it may be logged: a URL without its password.
    static std::string Describe(const std::string& database);
    // Opens (creating or migrating as needed) and logs which database; throws
    // std::runtime_error when it cannot. With a URL the code key file and the
    // upload folder must be set: they cannot be derived from a URL.
    static std::unique_ptr<Store> Open(const ServerConfig& config, ServerLog& log);
};

} // namespace Brindle::Server
