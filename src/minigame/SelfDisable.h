#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Engine {
class Rigidbody;
}

// The life of a cut-off piece once taken from the pool: it falls, comes to
// rest as a kinematic body and goes back to the pool; in AR mode it leaves the
// stack node instead and stays until the pool is cleared.
class SelfDisable : public Engine::Component {
public:
    int makeKinematicTime{2};
    int disableTime{3};
    Engine::Ref<Engine::Rigidbody> rbody;

    static constexpr double UnParentDelay = 2.0;

    void MakeKinematic();
    void Disable();
    void UnParent();

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
