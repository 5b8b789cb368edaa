/*
 * Draws a ring of round dots whose opacity is computed from the current time, with no state
 * carried from frame to frame. Draw places the dots and asks DotAlpha for each one's fade, which
 * follows from how far the dot lies behind LeadingDot. All three clamp dotCount in the same way,
 * so they agree on the ring even when the count is zero or negative.
 */
#include "platform/engine/theme/LoadingSpinner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Runtime.h"

namespace Engine::UI {

namespace {
constexpr int MaxDots = 64;
}

void LoadingSpinner::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    Field(v, "dotCount", dotCount);
    Field(v, "dotSize", dotSize);
    Field(v, "revolutionsPerSecond", revolutionsPerSecond);
    Field(v, "minimumAlpha", minimumAlpha);
}

int LoadingSpinner::LeadingDot(double seconds) const {
    const int count = std::clamp(dotCount, 1, MaxDots);
    const double turns = seconds * revolutionsPerSecond;
    // Only the fraction of a turn counts, also for negative values: with 12 dots both 2.75 and
    // -0.25 turns give step 9. The modulo below catches a fraction that rounds up to 1.0.
    const auto step = static_cast<long long>(std::floor((turns - std::floor(turns)) * count));
    return static_cast<int>(step % count);
}

float LoadingSpinner::DotAlpha(int index, double seconds) const {
    const int count = std::clamp(dotCount, 1, MaxDots);
    // Adding count lifts a negative remainder: with 12 dots and leader 2, dot 11 gives -9, then 3
    // behind, so its fade is 0.75.
    const int behind = ((LeadingDot(seconds) - index) % count + count) % count;
    const float fade = 1.0f - static_cast<float>(behind) / static_cast<float>(count);
    return std::max(std::clamp(minimumAlpha, 0.0f, 1.0f), fade);
}

void LoadingSpinner::Draw(DrawList& list, const ScreenRect& rect, float, float alpha) {
    const glm::vec4 colour = DrawColour(alpha);
    if (colour.a <= 0.0f || rect.Empty())
        return;
    const int count = std::clamp(dotCount, 1, MaxDots);
    const float ring = 0.5f * std::min(rect.width, rect.height);
    const float diameter = std::clamp(dotSize, 0.01f, 1.0f) * ring;
    // Pulled in by half a dot so the dots stay inside the rectangle: 100 x 100 pixels with dotSize
    // 0.22 gives ring 50, diameter 11 and orbit 44.5.
    const float orbit = ring - 0.5f * diameter;
    const glm::vec2 centre{rect.x + 0.5f * rect.width, rect.y + 0.5f * rect.height};
    const double now = GetRuntime().GetTime().UnscaledNow();
    for (int i = 0; i < count; ++i) {
        // Dot 0 at twelve o'clock, the rest clockwise (screen y points down).
        const float angle =
            2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
        const glm::vec2 at{centre.x + orbit * std::sin(angle), centre.y - orbit * std::cos(angle)};
        glm::vec4 dot = colour;
        dot.a *= DotAlpha(i, now);
        list.AddRoundedRect({at.x - 0.5f * diameter, at.y - 0.5f * diameter, diameter, diameter},
                            0.5f * diameter, dot);
    }
}

} // namespace Engine::UI
