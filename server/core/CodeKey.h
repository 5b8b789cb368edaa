#pragma once

#include "platform/engine/ErrorOr.h"

#include <filesystem>
#include <string>

namespace Brindle::Server {

// The server's secret key of the mailed codes' digests, kept in its own
// owner-only file outside the database: six-digit codes have too few
// candidates for a plain digest, so whoever reads the database must not be
// able to try them all without this key too.
class CodeKey {
public:
    static constexpr std::size_t kBytes = 32;

    // The key in `file`, made (random) and written there when the file is
    // missing. The key's bytes never appear in an error text.
    static Engine::ErrorOr<std::string> LoadOrCreate(const std::filesystem::path& file);
    // The key file's place when no setting names one: beside the database.
    static std::filesystem::path DefaultPath(const std::filesystem::path& database);
};

} // namespace Brindle::Server
