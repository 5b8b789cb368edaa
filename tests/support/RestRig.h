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

namespace TestSupport {

// A headless runtime with what the back-end client needs: a preference store
// holding "locale", the application engine with a settings asset that points
// at `restHost`, a real curl client, the RestManager component, a captured log
// and a fresh persistent data folder. Tests step frames and watch callbacks.
// Header-only: only tests that link brindle_rest include it.
class RestRig {
public:
    explicit RestRig(std::string restHost,
                     std::optional<Platform::HttpClientOptions> options = FastOptions(),
                     std::string clientId = "app-id", std::string clientSecret = "app-secret") {
        runtime.SetHeadless(true);
        runtime.GetLog().AddSink(log);
        dataDir = std::filesystem::temp_directory_path() /
                  ("brindle-rest-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dataDir);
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

    ~RestRig() {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    static Platform::HttpClientOptions FastOptions() {
        Platform::HttpClientOptions options;
        options.connectTimeoutSeconds = 2.0;
        options.totalTimeoutSeconds = 3.0;
        options.maxResponseBytes = 256 * 1024;
        return options;
    }

    // Steps frames until done() holds; false after maxFrames or maxSeconds of
    // real time (headless frames wait for the network up to a frame each).
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 2000,
                   double maxSeconds = 20.0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        for (int i = 0; i < maxFrames && !done(); ++i) {
            if (std::chrono::steady_clock::now() > deadline)
                break;
            runtime.Step();
            ++frames;
        }
        return done();
    }

    Engine::Runtime runtime;
    std::shared_ptr<Engine::CaptureLogSink> log = std::make_shared<Engine::CaptureLogSink>();
    std::filesystem::path dataDir;
    Platform::Preferences* prefs = nullptr;
    Platform::HttpClient* client = nullptr;
    Vantor::Settings::AppSettings* settings = nullptr;
    Orvane::Framework::Managers::RestManager* manager = nullptr;
    long frames = 0;
};

} // namespace TestSupport
