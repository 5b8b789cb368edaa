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
    // A copy's own marker file, made from the marker of the product it copies.
    struct MarkerCopy {
        std::string copy;   // media name of the copy's marker
        std::string source; // media name of the catalogue marker it repeats
    };

    struct Summary {
        int accounts{0}; // newly created
        int shops{0};
        int products{0};
        std::vector<std::string> media; // every media name the catalogue uses
        std::vector<MarkerCopy> markerCopies;
    };

    DemoSeeder(Store& store, const PasswordHasher& hasher, ServerLog& log)
        : m_Store(store), m_Hasher(hasher), m_Log(log) {}

    // Throws std::runtime_error on an unreadable or malformed catalogue, or a
    // product count below the catalogue's, before anything is written.
    // `productCount` above the catalogue's adds numbered copies of its
    // products, each with its own id, asset ids and marker name; 0 seeds the
    // catalogue as it is.
    Summary Seed(const std::filesystem::path& catalogue, std::int64_t now, int productCount = 0);
    // Names of `media` that are not regular files under `mediaDir`.
    static std::vector<std::string> Missing(const std::vector<std::string>& media,
                                            const std::filesystem::path& mediaDir);
    // Makes each copy's marker under `mediaDir` as a hard link to (or, where
    // links fail, a copy of) its source marker; false when one cannot be made.
    bool MakeMarkerCopies(const std::vector<MarkerCopy>& copies,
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
