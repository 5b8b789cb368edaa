#pragma once

#include <filesystem>

namespace TestSupport {

// Writes a self-signed certificate for 127.0.0.1 and its key (PEM), made at
// test time; the certificate is its own authority, so a client trusts it when
// given as its CA file. False when OpenSSL cannot make them.
bool WriteSelfSignedCertificate(const std::filesystem::path& certFile,
                                const std::filesystem::path& keyFile);

} // namespace TestSupport
