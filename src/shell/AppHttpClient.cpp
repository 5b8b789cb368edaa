/*
 * Supplies the shared HTTP client, creating it from the settings on first need. The settings are
 * read only at that moment; later calls return the registered client with the limits it was made
 * with.
 */
#include "shell/AppHttpClient.h"

#include <memory>

#include "platform/engine/Runtime.h"
#include "platform/http/CurlHttpClient.h"
#include "shell/AppEngine.h"
#include "shell/AppSettings.h"

namespace Vantor::Framework {

Platform::HttpClientOptions AppHttpClient::Options(const Vantor::Settings::AppSettings* settings) {
    Platform::HttpClientOptions options;
    if (!settings)
        return options;
    if (settings->HttpConnectTimeoutSeconds > 0.0)
        options.connectTimeoutSeconds = settings->HttpConnectTimeoutSeconds;
    if (settings->HttpTimeoutSeconds > 0.0)
        options.totalTimeoutSeconds = settings->HttpTimeoutSeconds;
    // Testing the sign before the cast matters: -1 would otherwise turn into 18446744073709551615
    // bytes, practically no limit.
    if (settings->HttpMaxResponseBytes > 0)
        options.maxResponseBytes = static_cast<std::uint64_t>(settings->HttpMaxResponseBytes);
    options.caBundlePath = settings->HttpCaBundlePath;
    return options;
}

Platform::HttpClient* AppHttpClient::Get(Engine::Runtime& runtime) {
    if (auto* client = runtime.Services().Get<Platform::HttpClient>())
        return client;
    // The instance is tested first because Settings logs an error when no engine lives, and here
    // that case just means default options.
    const Vantor::Settings::AppSettings* settings =
        AppEngine::instance ? AppEngine::Settings() : nullptr;
    return runtime.Services().Set<Platform::HttpClient>(
        std::make_unique<Platform::CurlHttpClient>(Options(settings)));
}

} // namespace Vantor::Framework
