/*
 * Turns the component's fields into a TextStyle, builds a TextLayout from it, and either draws
 * that or reports its size. Drawing goes through Layout, which keeps the last result in m_Cache,
 * at the canvas scale. Measuring builds its own layout at scale 1, so it answers in canvas units
 * and leaves the drawing cache alone. Both need the default font of the current runtime: without
 * it nothing is drawn, and sizes are estimated.
 */
#include "platform/engine/ui/Text.h"

#include <algorithm>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/LayoutKey.h"
#include "platform/engine/ui/UIFonts.h"
#include "platform/engine/ui/Utf8.h"

namespace Engine::UI {

namespace {

bool SameStyle(const TextStyle& a, const TextStyle& b) {
    return a.size == b.size && a.lineSpacing == b.lineSpacing && a.align == b.align &&
           a.verticalAlign == b.verticalAlign && a.bold == b.bold && a.wrap == b.wrap &&
           a.richText == b.richText && a.colour == b.colour;
}

} // namespace

void Text::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    Field(v, "text", text);
    Field(v, "fontSize", fontSize);
    Field(v, "bold", bold);
    Field(v, "lineSpacing", lineSpacing);
    Field(v, "alignment", alignment);
    Field(v, "horizontalOverflow", horizontalOverflow);
    Field(v, "verticalOverflow", verticalOverflow);
    Field(v, "richText", richText);
}

TextStyle Text::Style(float scale) const {
    TextStyle style;
    // The size never drops below 1, so a tiny scale or a zero fontSize still gives a usable style.
    style.size = std::max(1.0f, static_cast<float>(fontSize) * scale);
    style.lineSpacing = lineSpacing;
    style.bold = bold;
    style.wrap = horizontalOverflow == HorizontalOverflow::Wrap;
    style.richText = richText;
    const float h = LayoutMath::HorizontalFraction(alignment);
    const float v = LayoutMath::VerticalFraction(alignment);
    style.align = h == 0 ? TextAlign::Left : (h == 1 ? TextAlign::Right : TextAlign::Center);
    style.verticalAlign = v == 0 ? TextVerticalAlign::Top
                                 : (v == 1 ? TextVerticalAlign::Bottom : TextVerticalAlign::Middle);
    return style;
}

std::shared_ptr<const Font> Text::FontOrNull() const {
    // A component not (yet) on an object has no runtime to ask.
    Runtime* runtime = Runtime::Current();
    if (!runtime)
        return nullptr;
    return UIFonts::Of(*runtime).Default();
}

std::shared_ptr<const TextLayout> Text::Layout(glm::vec2 box, float scale) const {
    std::shared_ptr<const Font> font = FontOrNull();
    if (!font)
        return nullptr;
    const TextStyle style = Style(scale);
    // Everything the layout was built from is compared, the font included, so a changed field
    // needs no explicit invalidation. The draw colour is not part of it: fading or tinting reuses
    // the layout.
    if (m_Cache.layout && m_Cache.text == text && m_Cache.box == box &&
        SameStyle(m_Cache.style, style) && m_Cache.layout->GetFont() == font)
        return m_Cache.layout;
    m_Cache.text = text;
    m_Cache.style = style;
    m_Cache.box = box;
    m_Cache.layout = TextLayout::Build(font, text, style, box);
    return m_Cache.layout;
}

glm::vec2 Text::Measure(float wrapWidth) const {
    if (text.empty())
        return {0, 0};
    if (std::shared_ptr<const Font> font = FontOrNull()) {
        TextStyle style = Style(1.0f);
        // A width of 0 or less means no wrapping. WidthHints relies on this to get the unwrapped
        // width, while HeightHints passes the real width to count the wrapped lines.
        style.wrap = wrapWidth > 0 && horizontalOverflow == HorizontalOverflow::Wrap;
        return TextLayout::Build(font, text, style, {std::max(0.0f, wrapWidth), 0})->Size();
    }
    // Without a font: half an em per character on one line.
    const float size = static_cast<float>(fontSize);
    // Four characters at size 20 with line spacing 1 come to 40 by 24.
    return {0.5f * size * static_cast<float>(Utf8::Length(text)), size * 1.2f * lineSpacing};
}

AxisSizes Text::WidthHints() const {
    return {0, Measure(0).x, 0};
}

AxisSizes Text::HeightHints(float width) const {
    return {0, Measure(width).y, 0};
}

// Covers the text and style fields that Measure depends on, so a change to one of them changes the
// key's input. A new field that affects the measured size must be added here too; verticalOverflow
// is left out because it only matters in Draw.
std::uint64_t Text::HintsKey() const {
    LayoutKey key;
    key.Add(std::string_view(text)).Add(fontSize).Add(bold).Add(lineSpacing).Add(richText);
    key.Add(static_cast<std::int32_t>(alignment))
        .Add(horizontalOverflow == HorizontalOverflow::Wrap);
    return key.Value();
}

void Text::Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) {
    const glm::vec4 colour = DrawColour(alpha);
    if (colour.a <= 0 || text.empty())
        return;
    auto layout = Layout({rect.width, rect.height}, scale);
    if (!layout)
        return;
    // Truncation is done by clipping to the rectangle, not by dropping lines, so a line can be cut
    // through. The pop must match the push, or later drawing would stay clipped.
    const bool clip = verticalOverflow == VerticalOverflow::Truncate;
    if (clip)
        list.PushClip(rect);
    list.AddText(layout, {rect.x, rect.y}, colour);
    if (clip)
        list.PopClip();
}

} // namespace Engine::UI
