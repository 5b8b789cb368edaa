#pragma once

#include <memory>
#include <optional>

#include "platform/engine/render/Texture2DSource.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Sprite.h"

namespace Engine::UI {

// A sprite (or a plain colour when there is none), optionally filled in part:
// horizontal and vertical fills cut the quad; radial fills draw a pie of the
// picture as wedges of horizontal strips.
class Image : public Graphic {
public:
    enum class Type : std::int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : std::int32_t {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4
    };

    std::optional<Sprite> sprite{};
    Type type{Type::Simple};
    FillMethod fillMethod{FillMethod::Radial360};
    float fillAmount{1.0f};
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom,
    // 1 right, 2 top, 3 left.
    int fillOrigin{0};
    bool fillClockwise{true};
    bool preserveAspect{false};

    void VisitFields(FieldVisitor& v) override;
    void Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) override;
    AxisSizes WidthHints() const override;
    AxisSizes HeightHints(float width) const override;

    void SetSprite(std::optional<Sprite> value) { sprite = std::move(value); }

    // The drawn part of rect for a horizontal or vertical fill (pure; tests and
    // the hit-free drawing share it). uv is narrowed the same way.
    static void FillRect(FillMethod method, int origin, float amount, ScreenRect& rect,
                         glm::vec2& uvMin, glm::vec2& uvMax);

private:
    std::shared_ptr<Texture2DSource> Source();
    void DrawRadial(DrawList& list, const ScreenRect& rect, glm::vec4 colour, glm::vec2 uvMin,
                    glm::vec2 uvMax);

    std::shared_ptr<Texture2DSource> m_Source{};
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::Image::Type> {
    static constexpr EnumEntry entries[] = {
        {"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}};
};
template <> struct Engine::EnumInfo<Engine::UI::Image::FillMethod> {
    static constexpr EnumEntry entries[] = {
        {"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}};
};
