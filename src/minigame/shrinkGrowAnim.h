#pragma once

#include "platform/engine/Component.h"

// Sways its object left and right: local x = max × sin(timer), a period of
// 2π seconds; y and z stay. On a UI object the x is its anchored position's.
class shrinkGrowAnim : public Engine::Component {
public:
    float min{0.0f};
    float max{10.0f};
    float speed{1.0f};
    float timer{0.0f};

    // Restarts the sway from the middle.
    void OnEnable() override;
    void Update() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void Place();
};
