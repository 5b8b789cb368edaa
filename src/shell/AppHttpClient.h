#pragma once

#include "platform/http/HttpClientOptions.h"

namespace Engine {
class Runtime;
}
namespace Platform {
class HttpClient;
}
namespace Vantor::Settings {
class AppSettings;
}

namespace Vantor::Framework {

// The one HTTP client the app's calls go through, the back-end client's and
// the web-service client's alike: the runtime's registered client, or, the
// first time one is needed, a curl client made with the limits of the settings
// asset and registered with the runtime (so the frame loop polls it and every
// later call reuses its kept-alive connections).
class AppHttpClient {
public:
    AppHttpClient() = delete;

    static Platform::HttpClient* Get(Engine::Runtime& runtime);
    // The client limits the settings give; defaults where they give none.
    static Platform::HttpClientOptions Options(const Vantor::Settings::AppSettings* settings);
};

} // namespace Vantor::Framework
