#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace Engine {
class Material;
}

// The perfect-placement ring: each time its object is activated it grows from
// its authored scale to `endScale` times that and fades out over `duration`
// seconds, easing out, on a material of its own so rings shown at once fade
// apart. What deactivates it is the object's own life timer.
class GrowAndFade : public Engine::Component {
public:
    float duration{0.6f};
    float endScale{1.6f};

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // The eased progress for an age: 0 at the start, 1 at `duration` and after.
    float Progress(float age) const;

private:
    void Show(float progress);

    glm::vec3 m_StartScale{1.0f};
    float m_StartAlpha{1.0f};
    float m_Age{0.0f};
    std::shared_ptr<Engine::Material> m_Material;
};
