#pragma once

#include "platform/engine/ErrorOr.h"

#include <filesystem>
#include <string>

namespace Brindle::Server {

// Files only the server's own user may read (mode 0600): the database, the
// key of the mailed codes, the outbox mails, the app settings with the client
// secret. Each is created with that mode,
// so that no moment exists in which another user could open it.
class PrivateFile {
public:
    // Creates `file` (which must not exist) with `text`, flushed to the disk.
    static Engine::ErrorOr<void> Create(const std::filesystem::path& file, const std::string& text);
    // Creates `file` empty when it is missing, and makes it owner-only when it is there.
    static Engine::ErrorOr<void> Restrict(const std::filesystem::path& file);
};

} // namespace Brindle::Server
