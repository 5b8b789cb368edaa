/*
 * Draws the caret or the selection of a focused input field over its label. Draw takes the caret
 * and anchor indices from the field: equal ones give a blinking caret, different ones a highlight
 * without a caret. Multi-line fields take their positions from the lines of the label's layout.
 * Other fields, and empty ones, use a single band worked out from font size and alignment, so a
 * caret can show before there is text.
 */
#include "platform/engine/ui/InputCaret.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"

namespace Engine::UI {

namespace {

// The caret's top and height on a label's box.
struct Band {
    // A screen position, already offset by the rectangle, while TextLine's top counts from the
    // rectangle's top.
    float top;
    float height;
};

// A one-line field: a line's height where the alignment puts the text.
Band OneLineBand(const Text& label, const ScreenRect& rect, float scale) {
    const float height = static_cast<float>(label.fontSize) * scale * 1.15f;
    // The fraction shares out the spare height. A 40 high box at y 10 with font size 20 and scale
    // 1 has a 23 high line and 17 to spare, so a fraction of 0.5 gives 18.5.
    return {rect.y + (rect.height - height) * LayoutMath::VerticalFraction(label.alignment),
            height};
}

Band LineBand(const TextLayout& layout, std::uint32_t line, const ScreenRect& rect) {
    const TextLine& l = layout.Lines()[line];
    return {rect.y + l.top, l.bottom - l.top};
}

} // namespace

float InputCaret::CaretX(const Graphic& graphic, const ScreenRect& rect, float scale,
                         std::size_t index) {
    // The result is an offset from the rectangle's left edge, which callers add themselves. A
    // graphic that is not a Text gives 0.
    const auto* label = dynamic_cast<const Text*>(&graphic);
    if (!label)
        return 0;
    auto layout = label->text.empty() ? nullptr : label->Layout({rect.width, rect.height}, scale);
    if (!layout || layout->Lines().empty())
        // Nothing shown (or no font): where the alignment would start a text.
        return rect.width * LayoutMath::HorizontalFraction(label->alignment);
    return layout->CaretX(layout->LineOf(index), index);
}

void InputCaret::Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) {
    InputField* owner = field.Get();
    if (!owner || !owner->IsFocused())
        return;
    Text* label = owner->textComponent.Get();
    if (!label)
        return;
    auto layout = label->text.empty() ? nullptr : label->Layout({rect.width, rect.height}, scale);
    // Multi-line: the caret and the selection stand on the lines of the
    // label's own layout.
    const TextLayout* lines =
        owner->IsMultiLine() && layout && !layout->Lines().empty() ? layout.get() : nullptr;
    const auto caret = static_cast<std::size_t>(owner->LabelCaret());
    const auto anchor = static_cast<std::size_t>(owner->LabelAnchor());
    if (caret != anchor) {
        glm::vec4 colour = owner->selectionColor;
        colour.a *= alpha;
        // The anchor lies after the caret when the selection was made backwards, so the ends are
        // sorted first.
        const std::size_t a = std::min(caret, anchor);
        const std::size_t b = std::max(caret, anchor);
        if (!lines) {
            const Band band = OneLineBand(*label, rect, scale);
            const float x0 = CaretX(*label, rect, scale, a);
            const float x1 = CaretX(*label, rect, scale, b);
            list.AddQuad({rect.x + x0, band.top, std::max(1.0f, x1 - x0), band.height}, colour);
            return;
        }
        DrawSelection(list, rect, *lines, a, b, colour);
        return;
    }
    // Only the caret blinks; a selection has already returned above. The unscaled clock keeps the
    // blink independent of the game's time scale.
    if (!owner->CaretVisible(GetRuntime().GetTime().UnscaledNow()))
        return;
    const float width = std::max(1.0f, static_cast<float>(owner->caretWidth) * scale);
    float x = 0;
    Band band{};
    if (lines) {
        const std::uint32_t line = lines->LineOf(caret);
        x = lines->CaretX(line, caret);
        band = LineBand(*lines, line, rect);
    } else {
        x = CaretX(*label, rect, scale, caret);
        band = OneLineBand(*label, rect, scale);
    }
    glm::vec4 colour = owner->caretColor;
    colour.a *= alpha;
    // The caret is centred on the gap between characters: 2 wide at offset 50 covers 49 to 51.
    list.AddQuad({rect.x + x - width / 2, band.top, width, band.height}, colour);
}

void InputCaret::DrawSelection(DrawList& list, const ScreenRect& rect, const TextLayout& layout,
                               std::size_t a, std::size_t b, glm::vec4 colour) {
    const std::uint32_t first = layout.LineOf(a);
    // Without the step back below, the minimum width of 1 would leave a sliver at the start of the
    // next line.
    std::uint32_t last = layout.LineOf(b);
    // A selection that ends where a line starts ends on the line before.
    if (last > first && layout.Lines()[last].firstIndex == b)
        --last;
    for (std::uint32_t line = first; line <= last; ++line) {
        const TextLine& l = layout.Lines()[line];
        // The first line starts at the selection's start and the last ends at its end; lines
        // between are covered from firstIndex to endIndex.
        const float x0 = layout.CaretX(line, line == first ? a : l.firstIndex);
        const float x1 = layout.CaretX(line, line == last ? b : l.endIndex);
        const Band band = LineBand(layout, line, rect);
        list.AddQuad({rect.x + x0, band.top, std::max(1.0f, x1 - x0), band.height}, colour);
    }
}

} // namespace Engine::UI
