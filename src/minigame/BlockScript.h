#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

// Moves its block back and forth between two stack-local points while enabled.
class BlockScript : public Engine::Component {
public:
    glm::vec3 pointA{0.0f};
    glm::vec3 pointB{0.0f};
    glm::vec3 target{0.0f};
    float speed{0.0f};

    // Nearer than this to its target, the block turns back.
    static constexpr float TurnDistance = 0.1f;

    void setPositions(glm::vec3 point1, glm::vec3 point2);

    void VisitFields(Engine::FieldVisitor& v) override;
    void Update() override;
};
