#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "shell/AppSettings.h"
#include "shell/InputManager.h"

namespace Vantor::Framework {

// The component that lives from the first scene to the end of the run: owns
// the settings asset, keeps the screen awake, loads the interface language at
// start and steps the pointer tracker and ManagedUpdate once per frame.
class AppEngine : public Engine::Component {
public:
    // The living engine, or none.
    static inline Engine::Ref<AppEngine> instance;
    // Per-frame hook for code that is not a component; runs after the tracker.
    static inline Engine::Event<void()> ManagedUpdate;

    Engine::Ref<Vantor::Settings::AppSettings> appSettings;
    std::unique_ptr<InputManager> inputManager;

    // The living engine's settings; none (after an error line) without one.
    static Vantor::Settings::AppSettings* Settings();
    static bool instanceExists();

    // Created: a second engine destroys itself; the first initialises.
    void Awake() override;
    void Update() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    void Init();
    void LoadLanguage();
};

} // namespace Vantor::Framework
