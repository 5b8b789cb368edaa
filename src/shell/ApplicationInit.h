#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Vantor::Framework {

// Start-up component: waits timeBeforeChangingScene seconds after it starts,
// then asks for SceneName::Main.
class ApplicationInit : public Engine::Component {
public:
    float timeBeforeChangingScene{2.0f};

    void Start() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    Engine::Routine ChangeSceneAfterDelay();
};

} // namespace Vantor::Framework
