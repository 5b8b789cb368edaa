/*
 * Paints a rounded box from back to front: shadow layers, fill, then outline, each left out when
 * its colour has no alpha. The three share one pixel radius from PixelRadius, so their corners
 * line up.
 */
#include "platform/engine/theme/RoundedImage.h"

#include <algorithm>

namespace Engine::UI {

namespace {
// Layers of the shadow, each a little larger and fainter: a cheap blur that
// the batched rounded-rect shape draws in one call.
constexpr int ShadowLayers = 4;
} // namespace

void RoundedImage::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    Field(v, "cornerRadius", cornerRadius);
    Field(v, "borderWidth", borderWidth);
    Field(v, "borderColor", borderColor);
    Field(v, "shadowColor", shadowColor);
    Field(v, "shadowOffset", shadowOffset);
    Field(v, "shadowBlur", shadowBlur);
}

// A radius of 24 at scale 2 is 48 pixels, but a 200 x 60 rectangle caps it at 30. The sides must
// not be negative, since std::clamp needs an upper bound no lower than 0.
float RoundedImage::PixelRadius(float radius, float scale, const ScreenRect& rect) {
    return std::clamp(radius * scale, 0.0f, 0.5f * std::min(rect.width, rect.height));
}

void RoundedImage::Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) {
    if (rect.Empty())
        return;
    const float radius = PixelRadius(cornerRadius, scale, rect);
    if (shadowColor.a > 0.0f) {
        const float blur = std::max(0.0f, shadowBlur * scale);
        glm::vec4 layer = shadowColor;
        // The alpha is split between the layers because they overlap in the middle and add up
        // there. Only the tint's alpha is applied, so the shadow keeps its own hue.
        layer.a *= alpha * stateTint.a / ShadowLayers;
        for (int i = 0; i < ShadowLayers; ++i) {
            // A blur of 12 pixels grows the layers by 1.5, 4.5, 7.5 and 10.5; the radius grows by
            // the same amount, which keeps the corners concentric.
            const float grow = blur * (static_cast<float>(i) + 0.5f) / ShadowLayers;
            ScreenRect r{rect.x + shadowOffset.x * scale - grow,
                         rect.y + shadowOffset.y * scale - grow, rect.width + 2 * grow,
                         rect.height + 2 * grow};
            list.AddRoundedRect(r, radius + grow, layer);
        }
    }
    const glm::vec4 fill = DrawColour(alpha);
    if (fill.a > 0.0f)
        list.AddRoundedRect(rect, radius, fill);
    if (borderWidth > 0.0f && borderColor.a > 0.0f) {
        glm::vec4 outline = borderColor * stateTint;
        outline.a *= alpha;
        // At least one pixel wide, so a thin border survives a small scale.
        list.AddRoundedRect(rect, radius, outline, std::max(1.0f, borderWidth * scale));
    }
}

} // namespace Engine::UI
