/*
 * Switches a loading canvas on and off through one shared instance. Awake registers that instance,
 * and the static ShowLoading and HideLoading forward to it, so callers need no reference of their
 * own. Called before an instance has registered, they change nothing and log a warning.
 */
#include "ui/LoadingScreenManager.h"

#include "platform/engine/Runtime.h"

namespace Vantor::Utils {

namespace {

// Looks up the current runtime itself because its static callers have no component to ask; without
// a runtime it stays silent.
void WarnMissing(const char* operation) {
    if (auto* runtime = Engine::Runtime::Current())
        runtime->GetLog().Warning(std::string(operation) + ": there is no loading overlay.");
}

} // namespace

void LoadingScreenManager::Awake() {
    if (s_LoadingScreenManager && s_LoadingScreenManager.Get() != this) {
        // Takes the whole game object, not just this component, and returns before the shared
        // reference or the canvas is touched.
        GetRuntime().Destroy(GetGameObject());
        return;
    }
    s_LoadingScreenManager = this;
    GetRuntime().DontDestroyOnLoad(GetGameObject());
    // Makes the overlay start hidden whatever state the canvas was saved in.
    HideLoadingScreen();
}

void LoadingScreenManager::ShowLoading() {
    if (auto* manager = s_LoadingScreenManager.Get())
        manager->ShowLoadingScreen();
    else
        WarnMissing("ShowLoading");
}

void LoadingScreenManager::HideLoading() {
    if (auto* manager = s_LoadingScreenManager.Get())
        manager->HideLoadingScreen();
    else
        WarnMissing("HideLoading");
}

void LoadingScreenManager::ShowLoadingScreen() {
    if (auto* canvas = m_LoadingCanvas.Get())
        canvas->SetActive(true);
    // Set even when no canvas is assigned, so the flag records the request, not what is on screen.
    m_LoadingActive = true;
}

void LoadingScreenManager::HideLoadingScreen() {
    if (auto* canvas = m_LoadingCanvas.Get())
        canvas->SetActive(false);
    m_LoadingActive = false;
}

void LoadingScreenManager::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_LoadingCanvas", m_LoadingCanvas);
    Engine::Field(visitor, "m_LoadingActive", m_LoadingActive);
}

} // namespace Vantor::Utils
