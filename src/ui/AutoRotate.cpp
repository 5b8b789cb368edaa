#include "ui/AutoRotate.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace Vantor::ARFX {

namespace {

glm::vec3 LocalDirection(AutoRotate::Axis axis) {
    switch (axis) {
    case AutoRotate::Axis::Right:
        return {1.0f, 0.0f, 0.0f};
    case AutoRotate::Axis::Up:
        return {0.0f, 1.0f, 0.0f};
    case AutoRotate::Axis::Forward:
        break;
    }
    return {0.0f, 0.0f, 1.0f}; // any other value counts as forward
}

} // namespace

void AutoRotate::Update() {
    Engine::Transform& transform = GetTransform();
    const float angle = glm::radians(m_Speed * GetRuntime().GetTime().DeltaTime());
    // The object's current direction in world space, then read in m_Space: in
    // its own space that world vector is taken as a local axis.
    const glm::vec3 axis = glm::normalize(transform.Rotation() * LocalDirection(m_RotateAxis));
    const glm::quat turn = glm::angleAxis(angle, axis);
    if (m_Space == Space::World)
        transform.SetRotation(glm::normalize(turn * transform.Rotation()));
    else
        transform.localRotation = glm::normalize(transform.localRotation * turn);
}

void AutoRotate::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_RotateAxis", m_RotateAxis);
    Engine::Field(visitor, "m_Space", m_Space);
    Engine::Field(visitor, "m_Speed", m_Speed);
}

} // namespace Vantor::ARFX
