#pragma once

#include <filesystem>

namespace ServerTests {

// Writes a self-signed certificate for 127.0.0.1 and its key (PEM), made at
// test time; false when OpenSSL cannot make them.
bool WriteSelfSignedCertificate(const std::filesystem::path& certFile,
                                const std::filesystem::path& keyFile);

} // namespace ServerTests
