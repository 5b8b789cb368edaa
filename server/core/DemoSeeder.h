#pragma once

#include "core/PasswordHasher.h"
#include "core/ServerLog.h"
#include "core/Store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Brindle::Server {

// Seeds the store from the demo catalogue file. Seeding twice gives the same
// store: shops and products are replaced, accounts that exist are left alone.
class DemoSeeder {
public:
    struct Summary {
        int accounts{0}; // newly created
        int shops{0};
        int products{0};
        std::vector<std::string> media; // every media name the catalogue uses
    };

    DemoSeeder(Store& store, const PasswordHasher& hasher, ServerLog& log)
        : m_Store(store), m_Hasher(hasher), m_Log(log) {}

    // Throws std::runtime_error on an unreadable or malformed catalogue,
    // before anything is written.
    Summary Seed(const std::filesystem::path& catalogue, std::int64_t now);
    // Names of `media` that are not regular files under `mediaDir`.
    static std::vector<std::string> Missing(const std::vector<std::string>& media,
                                            const std::filesystem::path& mediaDir);
    // Runs "bash SCRIPT OUTDIR CATALOGUE"; true when it exits with 0.
    bool GenerateMedia(const std::filesystem::path& script, const std::filesystem::path& mediaDir,
                       const std::filesystem::path& catalogue);

private:
    Store& m_Store;
    const PasswordHasher& m_Hasher;
    ServerLog& m_Log;
};

} // namespace Brindle::Server
