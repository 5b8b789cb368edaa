#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/credentials/CredentialKey.h"
#include "platform/credentials/CredentialRecords.h"
#include "platform/credentials/CredentialStore.h"

namespace Engine {
class Log;
}

namespace Platform {

// Credentials kept in a folder as two owner-only files: every value in one
// sealed file (CredentialSeal), encrypted whole under a random key kept in a
// file of its own. Each change re-reads the files and replaces the sealed file
// atomically, holding an advisory lock ("<sealed file>.lock"), so stores of
// several processes on one folder keep each other's values. A damaged,
// truncated or foreign file reads as empty with one warning, and stays as it
// is until the next stored value replaces it; a missing or wrong-sized key
// is made anew with that value. Values are never logged.
class EncryptedFileCredentialStore final : public CredentialStore {
public:
    static constexpr const char* kSealedFileName = "credentials.sealed";
    static constexpr const char* kKeyFileName = "credentials.key";
    // The sealed file's largest size; a larger one is damage, and a value that
    // would make it larger is refused.
    static constexpr std::size_t kMaxSealedSize = 1024 * 1024;

    explicit EncryptedFileCredentialStore(std::filesystem::path folder, Engine::Log* log = nullptr);

    std::optional<std::string> Get(const std::string& key) const override;
    bool Set(const std::string& key, const std::string& value) override;
    bool Delete(const std::string& key) override;

    // Moves every value into `destination` (the system keyring): each one is
    // stored there, and once all are, the sealed file and its key are
    // removed. A value `destination` refuses leaves both files as they were,
    // and the answer is false. No file, or one that cannot be read, has
    // nothing to move (true); an unreadable file stays for a key put back.
    bool MoveInto(CredentialStore& destination);

    const std::filesystem::path& SealedFile() const { return m_SealedFile; }
    const std::filesystem::path& KeyFile() const { return m_KeyFile; }

private:
    // What the folder holds now.
    struct Contents {
        CredentialRecords records;
        // None when missing or foreign: a new one is made on the next write.
        std::optional<CredentialKey> key;
        // False when a file could not be read at all: writing would lose it.
        bool writable{true};
    };

    Contents Load() const;
    bool Write(Contents& contents);
    std::optional<std::string> LoadProblem(Contents& contents) const;
    // Warns once for one state of the files, however often it is read.
    void WarnDamaged(const std::string& problem) const;
    void Warn(const std::string& message) const;
    std::string FileStamps() const;

    std::filesystem::path m_Folder;
    std::filesystem::path m_SealedFile;
    std::filesystem::path m_KeyFile;
    Engine::Log* m_Log;
    bool m_CryptoReady;
    mutable std::mutex m_WarnedMutex;
    mutable std::string m_Warned;
};

} // namespace Platform
