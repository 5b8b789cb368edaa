#include "platform/engine/ui/InputCaret.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/Utf8.h"

namespace Engine::UI {

float InputCaret::CaretX(const Graphic& graphic, const ScreenRect& rect, float scale,
                         std::size_t index) {
    const auto* label = dynamic_cast<const Text*>(&graphic);
    if (!label)
        return 0;
    auto layout = label->text.empty() ? nullptr : label->Layout({rect.width, rect.height}, scale);
    if (!layout || layout->Glyphs().empty())
        // Nothing shown (or no font): where the alignment would start a text.
        return rect.width * LayoutMath::HorizontalFraction(label->alignment);
    const std::u32string shown = Utf8::Decode(label->text);
    const std::size_t byte = Utf8::Encode(shown.substr(0, std::min(index, shown.size()))).size();
    const auto& glyphs = layout->Glyphs();
    for (const LaidGlyph& g : glyphs)
        if (g.byteOffset >= byte)
            return g.pen.x;
    return glyphs.back().pen.x + glyphs.back().advance;
}

void InputCaret::Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) {
    InputField* owner = field.Get();
    if (!owner || !owner->IsFocused())
        return;
    Text* label = owner->textComponent.Get();
    if (!label)
        return;
    const float height = static_cast<float>(label->fontSize) * scale * 1.15f;
    const float top =
        rect.y + (rect.height - height) * LayoutMath::VerticalFraction(label->alignment);
    const auto caret = static_cast<std::size_t>(owner->CaretPosition());
    const auto anchor = static_cast<std::size_t>(owner->SelectionAnchor());
    if (caret != anchor) {
        float x0 = CaretX(*label, rect, scale, std::min(caret, anchor));
        float x1 = CaretX(*label, rect, scale, std::max(caret, anchor));
        glm::vec4 colour = owner->selectionColor;
        colour.a *= alpha;
        list.AddQuad({rect.x + x0, top, std::max(1.0f, x1 - x0), height}, colour);
        return;
    }
    if (!owner->CaretVisible(GetRuntime().GetTime().UnscaledNow()))
        return;
    const float width = std::max(1.0f, static_cast<float>(owner->caretWidth) * scale);
    const float x = CaretX(*label, rect, scale, caret);
    glm::vec4 colour = owner->caretColor;
    colour.a *= alpha;
    list.AddQuad({rect.x + x - width / 2, top, width, height}, colour);
}

} // namespace Engine::UI
