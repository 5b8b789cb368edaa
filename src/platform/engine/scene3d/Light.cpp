/*
 * Supplies a light's direction from its transform's rotation and keeps the light in the scene
 * registry while it is enabled.
 */
#include "platform/engine/scene3d/Light.h"

#include <glm/geometric.hpp>

#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/SceneRegistry.h"

namespace Engine {

glm::vec3 Light::Direction() const {
    // An unrotated light shines along (0, 0, 1); normalizing keeps the length at one even if the
    // quaternion has drifted.
    return glm::normalize(GetTransform().Rotation() * glm::vec3(0.0f, 0.0f, 1.0f));
}

void Light::VisitFields(FieldVisitor& v) {
    Field(v, "color", color);
    Field(v, "intensity", intensity);
    Field(v, "shadows", shadows);
    Field(v, "shadowStrength", shadowStrength);
}

void Light::OnEnable() {
    SceneRegistry::Of(GetRuntime()).Add(*this);
}

void Light::OnDisable() {
    if (auto* registry = GetRuntime().Services().Get<SceneRegistry>())
        registry->Remove(*this);
}

} // namespace Engine
