#include "core/CodeKey.h"

#include "core/PrivateFile.h"
#include "core/Secrets.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

namespace Brindle::Server {

namespace {

// The key is kept as one line of hex text, so that it can be copied with the database.
Engine::ErrorOr<std::string> Decode(const std::string& text, const std::filesystem::path& file) {
    std::string hex = text;
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) {
        hex.pop_back();
    }
    std::string key(CodeKey::kBytes, '\0');
    std::size_t length = 0;
    if (hex.size() != 2 * CodeKey::kBytes ||
        sodium_hex2bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), hex.data(),
                       hex.size(), nullptr, &length, nullptr) != 0 ||
        length != CodeKey::kBytes) {
        return Engine::Error("the code key file " + file.string() + " is damaged");
    }
    return key;
}

} // namespace

std::filesystem::path CodeKey::DefaultPath(const std::filesystem::path& database) {
    return database.string() + ".code-key";
}

Engine::ErrorOr<std::string> CodeKey::LoadOrCreate(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        const std::string hex = Secrets::RandomHex(kBytes);
        if (auto created = PrivateFile::Create(file, hex + "\n"); !created) {
            // Another process may have made it in the meantime; it is read below.
            if (!std::filesystem::exists(file, ec)) {
                return Engine::Error(created.ErrorText());
            }
        }
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Engine::Error("cannot read the code key file " + file.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Decode(text.str(), file);
}

} // namespace Brindle::Server
