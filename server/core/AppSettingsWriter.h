#pragma once

#include <filesystem>
#include <string>

namespace Brindle::Server {

// Writes the app's settings asset pointing at this server: the host, and the
// client identifier and secret. Fields of the template that the server does
// not set are kept. The file is replaced atomically and readable by its owner only.
class AppSettingsWriter {
public:
    struct Values {
        std::string restHost;
        std::string clientId;
        std::string clientSecret;
    };

    // False (with `error` set) when the file cannot be written.
    static bool Write(const std::filesystem::path& file, const std::filesystem::path& templateFile,
                      const Values& values, std::string& error);
};

} // namespace Brindle::Server
