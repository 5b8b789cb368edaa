#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Asset.h"
#include "platform/engine/Field.h"

namespace Vantor::Settings {

// The settings asset authored with the app (resources/settings/AppSettings.json,
// or the file given by --settings). No value has a default in code: the client
// identifier and secret come only from the file. SecretAppID is never logged.
class AppSettings : public Engine::Asset {
public:
    std::string LocalisationDictionaryResourcesPath;
    std::string DefaultLocalisationLanguageCulture;
    std::string RestHost;
    std::string ApiKey;
    std::string SecretAppID;
    // Limits of the back-end client's HTTP calls; 0 or empty keeps the
    // client's own default.
    double HttpConnectTimeoutSeconds{0.0};
    double HttpTimeoutSeconds{0.0};
    std::int64_t HttpMaxResponseBytes{0};
    // A PEM bundle of extra CA certificates for a private back end.
    std::string HttpCaBundlePath;

    void VisitFields(Engine::FieldVisitor& visitor) override {
        Engine::Field(visitor, "LocalisationDictionaryResourcesPath",
                      LocalisationDictionaryResourcesPath);
        Engine::Field(visitor, "DefaultLocalisationLanguageCulture",
                      DefaultLocalisationLanguageCulture);
        Engine::Field(visitor, "RestHost", RestHost);
        Engine::Field(visitor, "ApiKey", ApiKey);
        Engine::Field(visitor, "SecretAppID", SecretAppID);
        Engine::Field(visitor, "HttpConnectTimeoutSeconds", HttpConnectTimeoutSeconds);
        Engine::Field(visitor, "HttpTimeoutSeconds", HttpTimeoutSeconds);
        Engine::Field(visitor, "HttpMaxResponseBytes", HttpMaxResponseBytes);
        Engine::Field(visitor, "HttpCaBundlePath", HttpCaBundlePath);
    }
};

} // namespace Vantor::Settings
