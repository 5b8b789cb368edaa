#pragma once

// The layout computations of the widget set as plain functions, so that they
// are testable and measurable without a scene. Conventions:
//   - Authored rectangle values (anchors, pivot, anchored position, size delta)
//     use y up, as scene files author them: anchor (0, 0) is the parent's
//     bottom-left corner, a positive anchored y moves up.
//   - Results are ScreenRects in screen pixels, origin top-left, y down.
//   - Canvas units become pixels through the canvas scale factor.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/Field.h"

#include "platform/engine/render/ScreenRect.h"

namespace Engine::UI {

// Where content sits inside a box (child alignment of layout groups, text).
enum class BoxAlignment : std::int32_t {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

struct RectValues {
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0, 0};
    glm::vec2 sizeDelta{100, 100};
};

// Size hints of one layout element along one axis, in canvas units.
struct AxisSizes {
    float min{0};
    float preferred{0};
    float flexible{0};
};

struct AxisParams {
    float paddingStart{0}; // left or top
    float paddingEnd{0};   // right or bottom
    float spacing{0};      // between items (main axis only)
    float alignment{0};    // 0 start, 0.5 centre, 1 end
    bool controlSize{false};
    bool forceExpand{false};
};

// An item's place along one axis: offset from the container's start edge
// (left or top) and its size, in canvas units.
struct AxisSlot {
    float position{0};
    float size{0};
    bool operator==(const AxisSlot&) const = default;
};

enum class AspectMode : std::int32_t {
    None = 0,
    WidthControlsHeight = 1,
    HeightControlsWidth = 2,
    FitInParent = 3,
    EnvelopeParent = 4,
};

class LayoutMath {
public:
    // Screen rectangle of a child of parent; scale turns canvas units to pixels.
    static ScreenRect Place(const ScreenRect& parent, const RectValues& values, float scale);

    // Size of the rectangle in canvas units for a parent of parentSize (units).
    static glm::vec2 SizeInParent(glm::vec2 parentSize, const RectValues& values);

    // Anchors the rectangle at the parent's top-left corner and gives it an
    // inset (from the left and top edges) and size, in canvas units; the pivot
    // stays. This is how layout groups drive their children.
    static void SetInsetAndSize(RectValues& values, glm::vec2 inset, glm::vec2 size);

    // The child sizes a group sees: an uncontrolled child counts with its
    // current size; force-expand makes every child at least flexible 1.
    static AxisSizes ChildSizes(const AxisParams& params, AxisSizes own, float current);

    // Hints of a whole group from its children's hints (already ChildSizes).
    static AxisSizes MainAxisTotals(const AxisParams& params, std::span<const AxisSizes> items);
    static AxisSizes CrossAxisTotals(const AxisParams& params, std::span<const AxisSizes> items);

    // Places items one after another along the main axis of a group of the
    // given size. current holds each item's present size along the axis.
    static std::vector<AxisSlot> ArrangeMainAxis(float size, const AxisParams& params,
                                                 std::span<const AxisSizes> items,
                                                 std::span<const float> current);
    // Places each item across the group.
    static std::vector<AxisSlot> ArrangeCrossAxis(float size, const AxisParams& params,
                                                  std::span<const AxisSizes> items,
                                                  std::span<const float> current);

    // Horizontal (column) and vertical (row) fractions of an alignment.
    static float HorizontalFraction(BoxAlignment alignment);
    static float VerticalFraction(BoxAlignment alignment);

    // New rectangle values that give the aspect ratio (width / height).
    static RectValues FitAspect(AspectMode mode, float aspectRatio, glm::vec2 parentSize,
                                RectValues values);

    // Scale factor of a canvas with a reference resolution on a screen:
    // a log-space blend of the width and height ratios (match 0 = width).
    static float CanvasScale(glm::vec2 screen, glm::vec2 reference, float matchWidthOrHeight);
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::BoxAlignment> {
    static constexpr EnumEntry entries[] = {
        {"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
        {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
        {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
};
