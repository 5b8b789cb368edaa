/*
 * Plays looping motions by applying factors and an offset to the values captured once in Awake.
 * Update adds to the time played, Current turns that into a number of cycles, Evaluate maps the
 * cycles to a Frame without touching the object, and Show writes the frame to the transform,
 * graphic and material. Since each frame starts from the captured values, no error builds up over
 * time.
 */
#include "ar/ARArtMotion.h"

#include <cmath>
#include <numbers>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "platform/engine/ui/Graphic.h"

namespace Brindle::Framework::AR {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// A thump of the heart: a short bell round the given share of the period.
float Thump(float share, float at) {
    // The peak is 1 at the centre. A distance of 0.055 leaves about 0.37, and 0.165 about 0.0001,
    // so a thump is over within a sixth of the period on either side.
    const float d = (share - at) / 0.055f;
    return std::exp(-d * d);
}

} // namespace

ARArtMotion::Frame ARArtMotion::Evaluate(ARArtMotionKind motion, float cycles, float amplitude,
                                         float minimum, float radius) {
    // floor keeps the share in range for negative cycles too: -0.25 becomes 0.75.
    const float share = cycles - std::floor(cycles);
    const float wave = std::sin(kTau * share);
    Frame frame;
    switch (motion) {
    case ARArtMotionKind::Pulse:
        // With amplitude 0.1 and minimum 0.4, a quarter of the way through gives size 1.1 at full
        // opacity, and three quarters gives size 0.9 at opacity 0.4.
        frame.size = 1.0f + amplitude * wave;
        frame.alpha = minimum + (1.0f - minimum) * (0.5f + 0.5f * wave);
        break;
    case ARArtMotionKind::Ripple:
        frame.size = minimum + (1.0f - minimum) * share;
        // Opacity is zero at both ends of the cycle, which hides the jump from full size back to
        // the smallest.
        frame.alpha = std::sin(std::numbers::pi_v<float> * share);
        break;
    // With amplitude 0.1 the size peaks at 1.1 when 8% of the period has passed and at 1.06 at
    // 30%. Opacity stays as authored.
    case ARArtMotionKind::Beat:
        // Two beats close together, the second softer, then a pause.
        frame.size = 1.0f + amplitude * (Thump(share, 0.08f) + 0.6f * Thump(share, 0.3f));
        break;
    case ARArtMotionKind::Orbit:
        frame.offset = radius * glm::vec2(std::cos(kTau * share), std::sin(kTau * share));
        break;
    }
    return frame;
}

ARArtMotion::Frame ARArtMotion::Current() const {
    // A period of zero or less holds the object still at its phase and avoids the division.
    const float cycles = period > 0.0f ? time / period + phase : phase;
    return Evaluate(motion, cycles, amplitude, minimum, radius);
}

void ARArtMotion::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "motion", motion);
    Engine::Field(v, "period", period);
    Engine::Field(v, "phase", phase);
    Engine::Field(v, "amplitude", amplitude);
    Engine::Field(v, "minimum", minimum);
    Engine::Field(v, "radius", radius);
    Engine::Field(v, "time", time);
}

// Must run before the first Show; captured any later, animated values would be taken for the
// authored ones.
void ARArtMotion::Awake() {
    Engine::Transform& transform = GetTransform();
    m_Position = transform.localPosition;
    m_Scale = transform.localScale;
    if (const Engine::RectTransform* rect = transform.AsRect()) {
        m_Size = rect->sizeDelta;
        // On a UI object the anchored position replaces the local one as the place that Show moves
        // from.
        m_Position = glm::vec3(rect->anchoredPosition, 0.0f);
    }
    if (const auto* graphic = GetComponent<Engine::UI::Graphic>())
        m_Alpha = graphic->color.a;
    auto* renderer = GetComponent<Engine::MeshRenderer>();
    if (renderer && renderer->CurrentMaterial()) {
        m_Material = std::make_shared<Engine::Material>(*renderer->CurrentMaterial());
        // Where the object has both a graphic and a material, the material's opacity is the one
        // kept, and Show applies it to both.
        m_Alpha = m_Material->Color().a;
        renderer->SetMaterial(m_Material);
    }
}

void ARArtMotion::OnEnable() {
    // Poses the object at once, rather than leaving it as authored until the next Update.
    Show(Current());
}

void ARArtMotion::Update() {
    time += GetRuntime().GetTime().DeltaTime();
    Show(Current());
}

void ARArtMotion::Show(const Frame& frame) {
    Engine::Transform& transform = GetTransform();
    if (Engine::RectTransform* rect = transform.AsRect()) {
        rect->sizeDelta = m_Size * frame.size;
        rect->anchoredPosition = glm::vec2(m_Position) + frame.offset;
    } else {
        transform.localScale = m_Scale * frame.size;
        transform.localPosition = m_Position + glm::vec3(frame.offset, 0.0f);
    }
    if (auto* graphic = GetComponent<Engine::UI::Graphic>())
        graphic->color.a = m_Alpha * frame.alpha;
    if (m_Material) {
        // Only the opacity is replaced, so the colour set on the copied material is kept.
        glm::vec4 colour = m_Material->Color();
        colour.a = m_Alpha * frame.alpha;
        m_Material->SetColor(colour);
    }
}

} // namespace Brindle::Framework::AR
