#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Asset.h"
#include "platform/engine/Field.h"

namespace Vantor::Framework::WebServices {

// The legacy web service's address and API key, authored with a build that
// uses the client (resources/settings/WebServicesSettings.json). The shipped
// asset is empty: no address and no key are built in.
class WebServicesSettings : public Engine::Asset {
public:
    WebServicesSettings() = default;
    WebServicesSettings(std::string serverUrl, std::string apiKey);

    const std::string& ServerUrl() const { return serverUrl; }
    const std::string& ApiKey() const { return apiKey; }
    // Both the address and the key are given.
    bool IsConfigured() const { return !serverUrl.empty() && !apiKey.empty(); }

    // "<server>/<key>/"
    std::string Url() const;
    // "<server>/<key>/<action>?<parameters>"; the parameters go in as given.
    std::string GetUrlWithParams(std::string_view action, std::string_view parameters) const;
    // "<server>/<key>/<action>/<session>?<parameters>", or without "?" when
    // there are no parameters (empty ones still give the "?"). The session id
    // comes from the server, so it is percent-encoded as one path segment.
    std::string GetSessionUrl(std::string_view action, std::string_view sessionId,
                              std::optional<std::string_view> parameters) const;

    void VisitFields(Engine::FieldVisitor& visitor) override {
        Engine::Field(visitor, "serverUrl", serverUrl);
        Engine::Field(visitor, "apiKey", apiKey);
    }

private:
    std::string serverUrl;
    std::string apiKey;
};

} // namespace Vantor::Framework::WebServices
