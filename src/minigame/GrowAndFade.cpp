/*
 * Animates an object's scale and alpha from a single age counter. Awake records the starting
 * values and installs a private material, OnEnable rewinds the age and Update advances it; both
 * draw through Show, which works from the recorded values, so replays do not accumulate.
 */
#include "minigame/GrowAndFade.h"

#include <algorithm>

#include <glm/vec4.hpp>

#include "platform/engine/Field.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshRenderer.h"

namespace {
constexpr const char* kColour = "_Color";
}

void GrowAndFade::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "duration", duration);
    Engine::Field(v, "endScale", endScale);
}

void GrowAndFade::Awake() {
    m_StartScale = GetTransform().localScale;
    auto* renderer = GetComponent<Engine::MeshRenderer>();
    if (!renderer || !renderer->CurrentMaterial())
        return;
    // A copy per pooled ring: the authored asset is shared by all of them.
    m_Material = std::make_shared<Engine::Material>(*renderer->CurrentMaterial());
    m_StartAlpha = m_Material->GetColor(kColour).a;
    renderer->SetMaterial(m_Material);
}

void GrowAndFade::OnEnable() {
    m_Age = 0.0f;
    Show(0.0f);
}

void GrowAndFade::Update() {
    m_Age += GetRuntime().GetTime().DeltaTime();
    Show(Progress(m_Age));
}

float GrowAndFade::Progress(float age) const {
    // Avoids dividing by zero: such a duration counts as finished at once.
    if (duration <= 0.0f)
        return 1.0f;
    const float t = std::clamp(age / duration, 0.0f, 1.0f);
    // Fast first, then slowing: t = 0.5 already gives 0.75.
    return 1.0f - (1.0f - t) * (1.0f - t);
}

void GrowAndFade::Show(float progress) {
    // At progress 0.75 and endScale 1.6 the factor is 1.45.
    GetTransform().localScale = m_StartScale * (1.0f + (endScale - 1.0f) * progress);
    if (!m_Material)
        return;
    glm::vec4 colour = m_Material->GetColor(kColour);
    colour.a = m_StartAlpha * (1.0f - progress);
    m_Material->SetColor(kColour, colour);
}
