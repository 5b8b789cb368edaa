/*
 * Keeps one engine component alive across scenes and gives static access to it. Awake claims the
 * shared instance and then runs Init, which creates the pointer tracker, sets the sleep timeout
 * and loads the language. Update afterwards steps the tracker before it invokes ManagedUpdate, so
 * those handlers run after the tracker's step for that frame.
 */
#include "shell/AppEngine.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ScreenSettings.h"
#include "platform/prefs/Preferences.h"
#include "shell/LanguageLoader.h"

namespace Vantor::Framework {

namespace {

constexpr const char* kMissingInstance = "AppEngine instance is missing.";
constexpr const char* kLocaleKey = "locale";

void LogMissingInstance() {
    // Without a current runtime there is no log to write to, so the message is dropped.
    if (auto* runtime = Engine::Runtime::Current())
        runtime->GetLog().Error(kMissingInstance);
}

} // namespace

Vantor::Settings::AppSettings* AppEngine::Settings() {
    // Null also comes back, with no log line, when the engine lives but has no settings asset
    // assigned.
    if (AppEngine* engine = instance.Get())
        return engine->appSettings.Get();
    LogMissingInstance();
    return nullptr;
}

bool AppEngine::instanceExists() {
    if (instance)
        return true;
    LogMissingInstance();
    return false;
}

void AppEngine::Awake() {
    Engine::Runtime& runtime = GetRuntime();
    // A duplicate returns before Init, so it neither replaces the instance nor reloads the
    // language.
    if (instance && instance.Get() != this) {
        runtime.GetLog().Error("You can not have more than one instance of the AppEngine.");
        runtime.Destroy(GetGameObject());
        return;
    }
    instance = this;
    runtime.DontDestroyOnLoad(GetGameObject());
    Init();
}

void AppEngine::Init() {
    Engine::Runtime& runtime = GetRuntime();
    inputManager = std::make_unique<InputManager>(runtime.GetInput().PointerPosition());
    // The screen service is optional; without it start-up simply carries on.
    if (auto* screen = runtime.Services().Get<Engine::ScreenSettings>())
        screen->SetSleepTimeout(Engine::ScreenSettings::NeverSleep);
    LoadLanguage();
}

void AppEngine::LoadLanguage() {
    Engine::Runtime& runtime = GetRuntime();
    const Vantor::Settings::AppSettings* settings = appSettings.Get();
    if (!settings) {
        runtime.GetLog().Error("AppEngine: no settings asset is assigned; the interface "
                               "language is not loaded.");
        return;
    }
    auto* prefs = runtime.Services().Get<Platform::Preferences>();
    if (!prefs)
        runtime.GetLog().Warning("AppEngine: no preference store; the language is not kept.");
    // A stored locale wins over the asset's default: with "de" stored and "en" as default, "de" is
    // loaded. The default is used only when nothing is stored, and is then saved, so changing it
    // in the asset later does not affect an installation that already has a stored value.
    std::string culture = prefs ? prefs->GetString(kLocaleKey) : std::string();
    if (culture.empty()) {
        culture = settings->DefaultLocalisationLanguageCulture;
        if (prefs)
            prefs->SetString(kLocaleKey, culture);
    }
    // The result is not examined: a culture without a dictionary keeps the
    // previous one, and the loader has already warned.
    LanguageLoader::Load(settings->LocalisationDictionaryResourcesPath, culture);
}

void AppEngine::Update() {
    // The tracker does not exist until Init has run.
    if (inputManager)
        inputManager->Update(GetRuntime().GetInput());
    if (!ManagedUpdate.Empty())
        ManagedUpdate.Invoke();
}

void AppEngine::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "appSettings", appSettings);
}

} // namespace Vantor::Framework
