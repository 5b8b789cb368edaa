#pragma once

#include "core/Clock.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace Brindle::Server {

// Outgoing mail as files: one RFC 5322 message per file in the outbox folder,
// named by UTC time and a sequence number so that names sort by sending time.
class Outbox {
public:
    Outbox(std::filesystem::path dir, std::string from, const Clock& clock);

    // Writes the message atomically (temporary file, then rename); false when
    // it cannot be written. `to` must be a validated address (no line breaks).
    bool Send(const std::string& to, const std::string& subject,
              const std::vector<std::string>& bodyLines);
    const std::filesystem::path& Directory() const { return m_Dir; }

private:
    std::string NextFileStem();

    std::filesystem::path m_Dir;
    std::string m_From;
    const Clock& m_Clock;
    std::atomic<unsigned> m_Sequence{0};
};

} // namespace Brindle::Server
