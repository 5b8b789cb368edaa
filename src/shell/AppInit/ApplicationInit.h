#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Tarrow::AppInit {

// Start-up component of this build: waits timeBeforeChangingScene seconds
// after it starts, then asks for the menu scene "Main-New".
class ApplicationInit : public Engine::Component {
public:
    static inline const char* const MainSceneName = "Main-New";

    float timeBeforeChangingScene{2.0f};

    void Start() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    Engine::Routine ChangeSceneAfterDelay();
};

} // namespace Tarrow::AppInit
