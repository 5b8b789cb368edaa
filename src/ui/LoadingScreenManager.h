#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Vantor::Utils {

// The full-screen loading overlay shown while a back-end call runs. One per
// run, kept across scene changes; a second one destroys itself.
class LoadingScreenManager : public Engine::Component {
public:
    static inline Engine::Ref<LoadingScreenManager> s_LoadingScreenManager;

    Engine::Ref<Engine::GameObject> m_LoadingCanvas;
    bool m_LoadingActive{false};

    // Not counted: one hide after two shows hides the overlay.
    static void ShowLoading();
    static void HideLoading();
    void ShowLoadingScreen();
    void HideLoadingScreen();

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

} // namespace Vantor::Utils
