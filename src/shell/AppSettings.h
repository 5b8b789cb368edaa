#pragma once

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

    void VisitFields(Engine::FieldVisitor& visitor) override {
        Engine::Field(visitor, "LocalisationDictionaryResourcesPath",
                      LocalisationDictionaryResourcesPath);
        Engine::Field(visitor, "DefaultLocalisationLanguageCulture",
                      DefaultLocalisationLanguageCulture);
        Engine::Field(visitor, "RestHost", RestHost);
        Engine::Field(visitor, "ApiKey", ApiKey);
        Engine::Field(visitor, "SecretAppID", SecretAppID);
    }
};

} // namespace Vantor::Settings
