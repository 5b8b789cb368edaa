#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/prefs/MemoryPreferences.h"
#include "rest/RestManager.h"
#include "shell/AppEngine.h"
#include "shell/AppSettings.h"
#include "support/RuntimeRig.h"
#include "support/ScratchFolder.h"

namespace TestSupport {

// The runtime rig with what the back-end client needs: a preference store
// holding "locale", the application engine with a settings asset that points
// at `restHost`, a real curl client, the RestManager component, a captured log
// and a fresh persistent data folder. Tests step frames and watch callbacks.
// Header-only: only tests that link brindle_rest include it.
class RestRig : public RuntimeRig {
public:
    explicit RestRig(std::string restHost,
                     std::optional<Platform::HttpClientOptions> options = FastOptions(),
                     std::string clientId = "app-id", std::string clientSecret = "app-secret") {
        runtime.SetPersistentDataPath(dataDir);
        prefs = runtime.Services().Set<Platform::Preferences>(
            std::make_unique<Platform::MemoryPreferences>());
        prefs->SetString("locale", "en-GB");
        // Without a client of the test's own, the first call makes one from
        // the settings asset.
        if (options)
            client = runtime.Services().Set<Platform::HttpClient>(
                std::make_unique<Platform::CurlHttpClient>(*options));

        auto asset = std::make_unique<Vantor::Settings::AppSettings>();
        asset->RestHost = std::move(restHost);
        asset->ApiKey = std::move(clientId);
        asset->SecretAppID = std::move(clientSecret);
        asset->DefaultLocalisationLanguageCulture = "en-GB";
        settings = dynamic_cast<Vantor::Settings::AppSettings*>(
            runtime.GetAssets().Add("settings/AppSettings", std::move(asset)));

        auto& engineObject = runtime.CreateGameObject("AppEngine");
        engineObject.SetActive(false); // Awake must see the settings
        engineObject.AddComponent<Vantor::Framework::AppEngine>()->appSettings = settings;
        engineObject.SetActive(true);

        manager = runtime.CreateGameObject("RestManager")
                      .AddComponent<Orvane::Framework::Managers::RestManager>();
    }

    static Platform::HttpClientOptions FastOptions() {
        Platform::HttpClientOptions options;
        options.connectTimeoutSeconds = 2.0;
        options.totalTimeoutSeconds = 3.0;
        options.maxResponseBytes = 256 * 1024;
        return options;
    }

    ScratchFolder scratch{"brindle-rest"};
    std::filesystem::path dataDir{scratch.Path()};
    Platform::Preferences* prefs = nullptr;
    Platform::HttpClient* client = nullptr;
    Vantor::Settings::AppSettings* settings = nullptr;
    Orvane::Framework::Managers::RestManager* manager = nullptr;
};

} // namespace TestSupport
