#pragma once

#include <memory>
#include <string>

#include "platform/engine/render/TextLayout.h"
#include "platform/engine/ui/Graphic.h"

namespace Engine::UI {

// A label: UTF-8 text (broken bytes are shown as U+FFFD), font size in canvas
// units, colour, alignment, wrapping and overflow, and rich text with <b> and
// <color=#RRGGBB[AA]>.
class Text : public Graphic {
public:
    enum class HorizontalOverflow : std::int32_t { Wrap = 0, Overflow = 1 };
    enum class VerticalOverflow : std::int32_t { Truncate = 0, Overflow = 1 };

    std::string text;
    int fontSize{40};
    bool bold{false};
    float lineSpacing{1.0f};
    BoxAlignment alignment{BoxAlignment::UpperLeft};
    HorizontalOverflow horizontalOverflow{HorizontalOverflow::Wrap};
    VerticalOverflow verticalOverflow{VerticalOverflow::Truncate};
    bool richText{true};

    Text() { color = {0.196f, 0.196f, 0.196f, 1.0f}; }

    void VisitFields(FieldVisitor& v) override;
    void Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) override;
    AxisSizes WidthHints() const override;
    AxisSizes HeightHints(float width) const override;
    // The text and the style fields it is measured with (not its colour,
    // which never moves anything).
    std::uint64_t HintsKey() const override;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    // The text laid out for a box (screen pixels) at a canvas scale; null when
    // no font can be found.
    std::shared_ptr<const TextLayout> Layout(glm::vec2 box, float scale) const;

private:
    TextStyle Style(float scale) const;
    std::shared_ptr<const Font> FontOrNull() const;
    glm::vec2 Measure(float wrapWidth) const; // canvas units

    struct Cache {
        std::string text;
        TextStyle style;
        glm::vec2 box{0, 0};
        std::shared_ptr<const TextLayout> layout;
    };
    mutable Cache m_Cache{};
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::Text::HorizontalOverflow> {
    static constexpr EnumEntry entries[] = {{"Wrap", 0}, {"Overflow", 1}};
};
template <> struct Engine::EnumInfo<Engine::UI::Text::VerticalOverflow> {
    static constexpr EnumEntry entries[] = {{"Truncate", 0}, {"Overflow", 1}};
};
