#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Limits of every request a client sends. The app fills them from the
// settings asset; the defaults suit a phone on a slow network.
struct HttpClientOptions {
    double connectTimeoutSeconds = 10.0;
    // Whole request, connect included, so a server that accepts and never
    // answers ends in an error and the one-at-a-time queue goes on.
    double totalTimeoutSeconds = 60.0;
    // A larger body is cut off and the request fails.
    std::uint64_t maxResponseBytes = 64ull * 1024 * 1024;
    // Extra CA certificates (a PEM bundle) for a private back end; empty means
    // the system store. Certificates are always verified.
    std::string caBundlePath;
    // Hops a request whose HttpRedirects policy lets it follow may take.
    long maxRedirects = 8;
};

} // namespace Platform
