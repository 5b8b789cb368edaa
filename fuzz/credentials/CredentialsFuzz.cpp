// A sealed credential file of outside bytes, beside a valid key: opened, read,
// then written again. Damage must read as empty with a warning, never a crash,
// and the store must always be writable and readable again. The first byte
// picks whether the records inside are sealed properly (to reach the record
// decoder) or the bytes are the whole file (to reach the seal's checks).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "platform/credentials/CredentialKey.h"
#include "platform/credentials/CredentialSeal.h"
#include "platform/credentials/EncryptedFileCredentialStore.h"
#include "platform/engine/Log.h"

namespace {

const std::filesystem::path& Folder() {
    return BrindleFuzz::FuzzFolder("credentials");
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string key(Platform::CredentialKey::kSize, 'k');
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    WriteFile(Folder() / "credentials.key", key);
    if (data[0] & 1) {
        auto parsed = Platform::CredentialKey::FromBytes(key);
        if (!parsed)
            std::abort();
        WriteFile(Folder() / "credentials.sealed", Platform::CredentialSeal::Seal(body, *parsed));
    } else {
        WriteFile(Folder() / "credentials.sealed", body);
    }

    Engine::Log log;
    {
        Platform::EncryptedFileCredentialStore store(Folder(), &log);
        (void)store.Get("Password");
        if (!store.Set("Password", "Secret1"))
            std::abort();
    }
    Platform::EncryptedFileCredentialStore again(Folder(), &log);
    if (again.Get("Password") != "Secret1")
        std::abort(); // what was written must read back
    return 0;
}
