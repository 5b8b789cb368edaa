/*
 * Keeps no credentials between calls: each operation that gets past its first checks takes a lock
 * on the sealed file and reads both files into a fresh Contents. Set and Delete hold that lock
 * exclusively from the read to the end of Write, while Get only shares it. LoadProblem does the
 * reading and describes what went wrong as text, which Load turns into a warning and otherwise
 * empty records. Contents.writable then tells Set and Delete whether the files may be replaced.
 * What does last between calls is m_Warned, the state last warned about, under a mutex of its own.
 */
#include "platform/credentials/EncryptedFileCredentialStore.h"

#include <sys/stat.h>
#include <system_error>

#include "platform/credentials/CredentialSeal.h"
#include "platform/credentials/ScopedWipe.h"
#include "platform/engine/Log.h"
#include "platform/files/FileLock.h"
#include "platform/files/OwnerOnlyFile.h"

namespace Platform {

namespace {

// Anything longer than a key is not this store's key; reading stops there.
constexpr std::size_t kMaxKeyFileSize = 4096;

// Ends the messages for damage, where Contents stays writable; kUntilReadable ends those for a
// failed read, which clears writable.
const std::string kUntilReplaced =
    "; reading no credentials from it until the next stored value replaces it";
const std::string kUntilReadable = "; no credentials are read or stored until it can be read";

// Device, inode, size and modification time as one text, or "-" when stat fails. It is only
// compared for equality, so the nanoseconds need no padding: 5 ns past second 100 ends in "100.5".
std::string Stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return "-";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

} // namespace

// Both paths are built from m_Folder, as the parameter has been moved from by then; this relies on
// m_Folder being declared before them.
EncryptedFileCredentialStore::EncryptedFileCredentialStore(std::filesystem::path folder,
                                                           Engine::Log* log)
    : m_Folder(std::move(folder)), m_SealedFile(m_Folder / kSealedFileName),
      m_KeyFile(m_Folder / kKeyFileName), m_Log(log), m_CryptoReady(CredentialKey::CryptoReady()) {
    if (!m_CryptoReady)
        Warn("Credential store: the crypto library cannot start; no credentials are read or "
             "stored");
}

std::optional<std::string> EncryptedFileCredentialStore::Get(const std::string& key) const {
    if (!m_CryptoReady)
        return std::nullopt;
    // Shared: the two files are read as one state, never between writes.
    const FileLock lock(m_SealedFile, FileLock::Mode::Shared);
    return Load().records.Find(key);
}

bool EncryptedFileCredentialStore::Set(const std::string& key, const std::string& value) {
    if (!m_CryptoReady)
        return false;
    std::error_code ec;
    // Comes before the lock, whose file lies in the same folder.
    std::filesystem::create_directories(m_Folder, ec); // a failure shows in the write
    const FileLock lock(m_SealedFile, FileLock::Mode::Exclusive);
    // Read only once the exclusive lock is held, so that values another process has just stored
    // are in the records written back.
    Contents contents = Load();
    if (!contents.writable)
        return false;
    contents.records.Set(key, value);
    return Write(contents);
}

bool EncryptedFileCredentialStore::Delete(const std::string& key) {
    if (!m_CryptoReady)
        return false;
    const FileLock lock(m_SealedFile, FileLock::Mode::Exclusive);
    Contents contents = Load();
    if (!contents.writable)
        return false;
    // Nothing readable under the key: nothing to write, and a damaged file
    // stays as it is.
    if (!contents.records.Contains(key))
        return true;
    // Removing the last value still writes a sealed file, one without records.
    contents.records.Erase(key);
    return Write(contents);
}

bool EncryptedFileCredentialStore::MoveInto(CredentialStore& destination) {
    std::error_code ec;
    // Checked before locking, so that a folder without credentials does not
    // get a lock file either.
    if (!m_CryptoReady || !std::filesystem::exists(m_SealedFile, ec))
        return true;
    // Held to the end: another run cannot store a value in between that the
    // removal would lose.
    const FileLock lock(m_SealedFile, FileLock::Mode::Exclusive);
    Contents contents;
    // Not Load(), which returns empty records for a damaged file: that would look like a finished
    // move, and the file would be removed below.
    if (auto problem = LoadProblem(contents)) {
        WarnDamaged(*problem);
        return true;
    }
    // The destination names a value it refuses in its own log line.
    const bool moved =
        contents.records.ForEach([&](const std::string& key, const std::string& value) {
            return destination.Set(key, value);
        });
    if (!moved) {
        Warn("Credential store: a value was not accepted by the store it was moving to; " +
             m_SealedFile.string() + " keeps every value");
        return false;
    }
    // The sealed file first: a key left alone opens nothing. The lock file
    // stays, since another run may be waiting on it.
    std::filesystem::remove(m_SealedFile, ec);
    // The key goes only if the sealed file did, so a file that stays behind can still be opened.
    if (ec)
        Warn("Credential store: the moved credentials' file " + m_SealedFile.string() +
             " cannot be removed: " + ec.message());
    else
        std::filesystem::remove(m_KeyFile, ec);
    return true;
}

EncryptedFileCredentialStore::Contents EncryptedFileCredentialStore::Load() const {
    Contents contents;
    if (auto problem = LoadProblem(contents)) {
        WarnDamaged(*problem);
    } else {
        // A good read forgets the last warning, so the same damage coming back is reported again.
        // The mutex is needed because Get is const and may run on several threads under the shared
        // file lock.
        const std::lock_guard guard(m_WarnedMutex);
        m_Warned.clear();
    }
    return contents;
}

// Returns none when all was read or nothing is stored yet. On a problem, contents keeps what was
// learned before it: with a good key and a truncated sealed file, key is set, records are empty
// and writable is true, so the next Set writes its one value under the same key.
std::optional<std::string> EncryptedFileCredentialStore::LoadProblem(Contents& contents) const {
    // A failed read says nothing about what the file holds, so it must not be overwritten as
    // damage may be.
    const auto unreadable = [&](const std::string& error) {
        contents.writable = false;
        return "Credential store: " + error + kUntilReadable;
    };
    auto keyFile = OwnerOnlyFile::Read(m_KeyFile, kMaxKeyFileSize);
    if (!keyFile)
        return unreadable(keyFile.ErrorText());
    const auto sealedFile = OwnerOnlyFile::Read(m_SealedFile, kMaxSealedSize);
    if (!sealedFile)
        return unreadable(sealedFile.ErrorText());
    std::optional<std::string>& keyBytes = keyFile.Value();
    const std::optional<std::string>& sealed = sealedFile.Value();
    if (keyBytes) {
        // Zeros the buffer inside keyFile, which is why that one is not const. The size in the
        // message below is unaffected.
        const ScopedWipe wipeKey(*keyBytes);
        contents.key = CredentialKey::FromBytes(*keyBytes);
        if (!contents.key)
            return "Credential key file " + m_KeyFile.string() + " holds " +
                   std::to_string(keyBytes->size()) + " bytes, not " +
                   std::to_string(CredentialKey::kSize) + ", so it is not this store's key" +
                   (sealed ? "; credential file " + m_SealedFile.string() + " cannot be opened" +
                                 kUntilReplaced
                           : "; a new key is made with the next stored value");
    }
    // Nothing stored yet is no problem; a key found above is kept for the first write.
    if (!sealed)
        return std::nullopt;
    if (!contents.key)
        return "Credential file " + m_SealedFile.string() + " cannot be opened: its key file " +
               m_KeyFile.string() + " is missing" + kUntilReplaced;
    if (sealed->size() > kMaxSealedSize)
        return "Credential file " + m_SealedFile.string() + " is larger than " +
               std::to_string(kMaxSealedSize) + " bytes" + kUntilReplaced;
    auto plaintext = CredentialSeal::Open(*sealed, *contents.key);
    if (!plaintext)
        return "Credential file " + m_SealedFile.string() + " " + plaintext.ErrorText() +
               kUntilReplaced;
    const ScopedWipe wipePlaintext(plaintext.Value());
    auto records = CredentialRecords::Decode(plaintext.Value());
    if (!records)
        return "Credential file " + m_SealedFile.string() + " " + records.ErrorText() +
               kUntilReplaced;
    // Assigned only after the whole file decoded, so no failure above leaves partial records.
    contents.records = records.ReleaseValue();
    return std::nullopt;
}

bool EncryptedFileCredentialStore::Write(Contents& contents) {
    std::string plaintext = contents.records.Encode();
    const ScopedWipe wipe(plaintext);
    // The same limit the read applies, so a file written here is never too large to load:
    // plaintext and overhead together may reach 1048576 bytes, but not 1048577. Checked before a
    // key is made, so a refusal leaves both files untouched.
    if (plaintext.size() + CredentialSeal::kOverhead > kMaxSealedSize) {
        Warn("Credential store: not stored, the credential file would be larger than " +
             std::to_string(kMaxSealedSize) + " bytes");
        return false;
    }
    // The new key must be on disk before anything is sealed with it. In the other order, a stop
    // between the two writes would leave a sealed file that no stored key opens.
    if (!contents.key) {
        auto fresh = CredentialKey::Generate();
        if (auto written = OwnerOnlyFile::Replace(m_KeyFile, fresh.Bytes()); !written) {
            Warn("Credential store: " + written.ErrorText());
            return false;
        }
        contents.key = fresh;
    }
    if (auto written =
            OwnerOnlyFile::Replace(m_SealedFile, CredentialSeal::Seal(plaintext, *contents.key));
        !written) {
        Warn("Credential store: " + written.ErrorText());
        return false;
    }
    return true;
}

// Compares the problem together with both files' stamps, so repeated reads of one damaged file
// stay quiet, while another problem or a changed file warns again. The mutex is released before
// logging.
void EncryptedFileCredentialStore::WarnDamaged(const std::string& problem) const {
    const std::string state = problem + "|" + FileStamps();
    {
        const std::lock_guard guard(m_WarnedMutex);
        if (state == m_Warned)
            return;
        m_Warned = state;
    }
    Warn(problem);
}

void EncryptedFileCredentialStore::Warn(const std::string& message) const {
    if (m_Log)
        m_Log->Warning(message);
}

std::string EncryptedFileCredentialStore::FileStamps() const {
    return Stamp(m_KeyFile) + " " + Stamp(m_SealedFile);
}

} // namespace Platform
