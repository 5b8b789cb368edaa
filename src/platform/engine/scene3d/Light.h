#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/render/LightShadows.h"

template <> struct Engine::EnumInfo<Engine::LightShadows> {
    static constexpr EnumEntry entries[] = {{"None", 0}, {"Hard", 1}, {"Soft", 2}};
};

namespace Engine {

// A directional light shining along its transform's forward (+z). The first
// active one lights the scene; its shadows fall on renderers that receive
// them, cast by those that cast them.
class Light final : public Component {
public:
    glm::vec4 color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity{1.0f};
    LightShadows shadows{LightShadows::None};
    float shadowStrength{1.0f}; // 0 none, 1 the full darkening

    // The direction the light travels in, world space, unit length.
    glm::vec3 Direction() const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
