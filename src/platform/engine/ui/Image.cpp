/*
 * Draws a sprite or a plain colour as one quad, or as many small ones for a partial radial fill.
 * Draw first fits the rectangle to the sprite's proportions if asked, then applies the fill.
 * Horizontal and vertical fills trim the rectangle and its texture coordinates together in
 * FillRect, while DrawRadial samples a grid and adds a quad for each run of covered cells. Source
 * keeps the texture wrapper between draws.
 */
#include "platform/engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::UI {

namespace {

constexpr int RadialCells = 24; // per side; fine enough for a countdown ring

// Directions are in screen space, where y points down, so {0, 1} is the bottom. The mask wraps
// other values into 0 to 3: 5 acts as 1.
glm::vec2 RadialStart(int origin) {
    switch (origin & 3) {
    case 1:
        return {1, 0};
    case 2:
        return {0, -1};
    case 3:
        return {-1, 0};
    default:
        return {0, 1};
    }
}

} // namespace

void Image::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    Field(v, "sprite", sprite);
    Field(v, "type", type);
    Field(v, "fillMethod", fillMethod);
    Field(v, "fillAmount", fillAmount);
    Field(v, "fillOrigin", fillOrigin);
    Field(v, "fillClockwise", fillClockwise);
    Field(v, "preserveAspect", preserveAspect);
}

std::shared_ptr<Texture2DSource> Image::Source() {
    Texture2D* texture = sprite ? sprite->texture.Get() : nullptr;
    if (!texture) {
        m_Source.reset();
        return nullptr;
    }
    // Compared by texture, so switching between sprites on the same texture keeps the wrapper.
    if (!m_Source || m_Source->Texture() != texture)
        m_Source = Texture2DSource::Make(texture);
    return m_Source;
}

void Image::FillRect(FillMethod method, int origin, float amount, ScreenRect& rect,
                     glm::vec2& uvMin, glm::vec2& uvMax) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (method == FillMethod::Horizontal) {
        const float width = rect.width * amount;
        const float uvWidth = (uvMax.x - uvMin.x) * amount;
        if (origin == 1) { // from the right edge
            // Right() depends on the width, so rect.width is changed only after this. With x 100,
            // width 200 and amount 0.25, the new width is 50 and x becomes 250; coordinates 0 to 1
            // become 0.75 to 1.
            rect.x = rect.Right() - width;
            uvMin.x = uvMax.x - uvWidth;
        } else {
            uvMax.x = uvMin.x + uvWidth;
        }
        rect.width = width;
    } else if (method == FillMethod::Vertical) {
        const float height = rect.height * amount;
        const float uvHeight = (uvMax.y - uvMin.y) * amount;
        if (origin == 1) { // from the top edge
            uvMax.y = uvMin.y + uvHeight;
        } else {
            // The bottom edge stays put: y 10, height 80 and amount 0.25 give height 20 and y 70.
            // For a top fill y itself stays, and only the height shrinks.
            rect.y = rect.Bottom() - height;
            uvMin.y = uvMax.y - uvHeight;
        }
        rect.height = height;
    }
}

void Image::DrawRadial(DrawList& list, const ScreenRect& rect, glm::vec4 colour, glm::vec2 uvMin,
                       glm::vec2 uvMax) {
    const auto source = Source();
    // The centre sits at the rectangle's centre (360), bottom edge (180) or
    // bottom-left corner (90); the swept range shrinks to match.
    glm::vec2 centre{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
    float range = 2.0f * std::numbers::pi_v<float>;
    glm::vec2 start = RadialStart(fillOrigin);
    if (fillMethod == FillMethod::Radial180) {
        centre = {rect.x + rect.width * 0.5f, rect.Bottom()};
        range = std::numbers::pi_v<float>;
        // The half circle runs over the top, from the left when clockwise and from the right
        // otherwise. Like the quarter below, it does not use fillOrigin.
        start = fillClockwise ? glm::vec2{-1, 0} : glm::vec2{1, 0};
    } else if (fillMethod == FillMethod::Radial90) {
        centre = {rect.x, rect.Bottom()};
        range = 0.5f * std::numbers::pi_v<float>;
        start = fillClockwise ? glm::vec2{0, -1} : glm::vec2{1, 0};
    }
    const float limit = std::clamp(fillAmount, 0.0f, 1.0f) * range;
    const float cellW = rect.width / RadialCells;
    const float cellH = rect.height / RadialCells;
    for (int row = 0; row < RadialCells; ++row) {
        int runStart = -1;
        // Goes one column past the last, where inside stays false, so a run that reaches the right
        // edge is closed and drawn too.
        for (int col = 0; col <= RadialCells; ++col) {
            bool inside = false;
            if (col < RadialCells) {
                // A cell is judged by its centre and is drawn whole or not at all.
                const glm::vec2 v{rect.x + (col + 0.5f) * cellW - centre.x,
                                  rect.y + (row + 0.5f) * cellH - centre.y};
                // Screen y points down, so a positive cross product turns clockwise.
                float angle =
                    std::atan2(start.x * v.y - start.y * v.x, start.x * v.x + start.y * v.y);
                if (!fillClockwise)
                    angle = -angle;
                // atan2 gives negative angles for half of the circle. Adding a full turn makes the
                // angle the sweep from the start: a quarter turn the wrong way becomes three
                // quarters.
                if (angle < 0)
                    angle += 2.0f * std::numbers::pi_v<float>;
                inside = angle <= limit;
            }
            if (inside && runStart < 0)
                runStart = col;
            if (!inside && runStart >= 0) {
                const ScreenRect cell{rect.x + runStart * cellW, rect.y + row * cellH,
                                      (col - runStart) * cellW, cellH};
                // The run's edges as fractions of the rectangle pick the matching part of the
                // picture: columns 6 up to 18 of 24 cover 0.25 to 0.75.
                const glm::vec2 a{(cell.x - rect.x) / rect.width, (cell.y - rect.y) / rect.height};
                const glm::vec2 b{(cell.Right() - rect.x) / rect.width,
                                  (cell.Bottom() - rect.y) / rect.height};
                list.AddQuad(cell, colour, source, uvMin + (uvMax - uvMin) * a,
                             uvMin + (uvMax - uvMin) * b);
                runStart = -1;
            }
        }
    }
}

void Image::Draw(DrawList& list, const ScreenRect& area, float, float alpha) {
    const glm::vec4 colour = DrawColour(alpha);
    if (colour.a <= 0 || area.Empty())
        return;
    if (sprite && !sprite->texture)
        return; // the picture is gone: draw nothing rather than a white box
    ScreenRect rect = area;
    glm::vec2 uvMin = sprite ? sprite->UvMin() : glm::vec2{0, 0};
    glm::vec2 uvMax = sprite ? sprite->UvMax() : glm::vec2{1, 1};
    if (preserveAspect && sprite) {
        const glm::vec2 size = sprite->Size();
        if (size.x > 0 && size.y > 0) {
            // The smaller ratio keeps the whole sprite inside. A 100 by 50 sprite in a 200 by 200
            // area gets min(2, 4) = 2, so it is 200 by 100 and starts 50 down.
            const float s = std::min(rect.width / size.x, rect.height / size.y);
            const glm::vec2 fitted = size * s;
            rect = {rect.x + (rect.width - fitted.x) * 0.5f,
                    rect.y + (rect.height - fitted.y) * 0.5f, fitted.x, fitted.y};
        }
    }
    // Filling comes after the fitting, so the amount is a share of the picture and not of the
    // whole area.
    if (type == Type::Filled) {
        if (fillAmount <= 0)
            return;
        if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
            FillRect(fillMethod, fillOrigin, fillAmount, rect, uvMin, uvMax);
        } else if (fillAmount < 1) {
            DrawRadial(list, rect, colour, uvMin, uvMax);
            return;
        }
    }
    list.AddQuad(rect, colour, Source(), uvMin, uvMax);
}

AxisSizes Image::WidthHints() const {
    return {0, sprite ? sprite->Size().x : 0.0f, 0};
}

// The height does not depend on the width, so the inherited HintsKey, which asks at width 0, suits
// images.
AxisSizes Image::HeightHints(float) const {
    return {0, sprite ? sprite->Size().y : 0.0f, 0};
}

} // namespace Engine::UI
