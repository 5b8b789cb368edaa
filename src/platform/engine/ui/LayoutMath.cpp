/*
 * Computes UI rectangles and child sizes from plain values, keeping no state between calls. Place
 * turns anchors, pivot and offsets, authored with y up, into a screen rectangle with y down. For
 * groups, ChildSizes settles a child's hints, the totals combine them, and the Arrange methods
 * return a position and size per child along one axis. ArrangeMainAxis relies on preferred being
 * no smaller than min, which ChildSizes ensures.
 */
#include "platform/engine/ui/LayoutMath.h"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

ScreenRect LayoutMath::Place(const ScreenRect& parent, const RectValues& v, float scale) {
    const float anchorLeft = parent.x + v.anchorMin.x * parent.width;
    const float anchorRight = parent.x + v.anchorMax.x * parent.width;
    // y up in the authored values: anchor 0 is the parent's bottom edge.
    const float anchorBottom = parent.y + (1.0f - v.anchorMin.y) * parent.height;
    const float anchorTop = parent.y + (1.0f - v.anchorMax.y) * parent.height;
    const float width = (anchorRight - anchorLeft) + v.sizeDelta.x * scale;
    const float height = (anchorBottom - anchorTop) + v.sizeDelta.y * scale;
    // Example at scale 1: in a 200 by 100 parent at the origin, with anchors and pivot at 0.5,
    // size 40 by 20 and position (10, 10), the pivot lands at (110, 40) and the result is {90, 30,
    // 40, 20}.
    const float pivotX =
        anchorLeft + (anchorRight - anchorLeft) * v.pivot.x + v.anchoredPosition.x * scale;
    const float pivotY =
        anchorBottom - (anchorBottom - anchorTop) * v.pivot.y - v.anchoredPosition.y * scale;
    return {pivotX - width * v.pivot.x, pivotY - height * (1.0f - v.pivot.y), width, height};
}

glm::vec2 LayoutMath::SizeInParent(glm::vec2 parentSize, const RectValues& v) {
    // The same size rule as in Place, but unscaled.
    return (v.anchorMax - v.anchorMin) * parentSize + v.sizeDelta;
}

void LayoutMath::SetInsetAndSize(RectValues& v, glm::vec2 inset, glm::vec2 size) {
    v.anchorMin = {0, 1};
    v.anchorMax = {0, 1};
    v.sizeDelta = size;
    // Both anchors sit at the parent's top left, so y is negated to go down. Inset (5, 5), size
    // (40, 20) and a centred pivot give (25, -15).
    v.anchoredPosition = {inset.x + size.x * v.pivot.x, -(inset.y + size.y * (1.0f - v.pivot.y))};
}

AxisSizes LayoutMath::ChildSizes(const AxisParams& params, AxisSizes own, float current) {
    AxisSizes sizes = own;
    if (!params.controlSize) {
        // A child whose size is not controlled counts with its present size, so the totals reserve
        // exactly that room.
        sizes.min = current;
        sizes.preferred = current;
        sizes.flexible = 0;
    }
    sizes.preferred = std::max(sizes.preferred, sizes.min);
    // Comes after the reset above, so an uncontrolled child still gets a share of free space;
    // ArrangeMainAxis spends it on the gap.
    if (params.forceExpand)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

AxisSizes LayoutMath::MainAxisTotals(const AxisParams& params, std::span<const AxisSizes> items) {
    AxisSizes total;
    for (const AxisSizes& item : items) {
        total.min += item.min;
        total.preferred += std::max(item.preferred, item.min);
        total.flexible += item.flexible;
    }
    // The empty case is split off because size() - 1 is unsigned and would wrap.
    const float gaps = items.empty() ? 0.0f : params.spacing * static_cast<float>(items.size() - 1);
    const float padding = params.paddingStart + params.paddingEnd;
    total.min += gaps + padding;
    total.preferred += gaps + padding;
    return total;
}

AxisSizes LayoutMath::CrossAxisTotals(const AxisParams& params, std::span<const AxisSizes> items) {
    AxisSizes total;
    for (const AxisSizes& item : items) {
        // Children lie side by side across this axis, so the largest counts, not the sum.
        total.min = std::max(total.min, item.min);
        total.preferred = std::max(total.preferred, std::max(item.preferred, item.min));
        total.flexible = std::max(total.flexible, item.flexible);
    }
    const float padding = params.paddingStart + params.paddingEnd;
    total.min += padding;
    total.preferred += padding;
    return total;
}

std::vector<AxisSlot> LayoutMath::ArrangeMainAxis(float size, const AxisParams& params,
                                                  std::span<const AxisSizes> items,
                                                  std::span<const float> current) {
    const AxisSizes totals = MainAxisTotals(params, items);
    const float surplus = size - totals.preferred;
    // Goes from 0 at the total minimum to 1 at the total preferred size. Two children of min 20
    // and preferred 60 in a size of 80 give (80 - 40) / 80 = 0.5, so 40 each. Equal totals keep 1
    // and avoid dividing by zero.
    float lerp = 1.0f;
    if (totals.min != totals.preferred)
        lerp = std::clamp((size - totals.min) / (totals.preferred - totals.min), 0.0f, 1.0f);
    // A surplus of 30 over flexible weights 1 and 2 gives 10 a unit, so 10 and 20.
    const float perFlexible =
        (surplus > 0 && totals.flexible > 0) ? surplus / totals.flexible : 0.0f;

    float position = params.paddingStart;
    // Free space with nothing flexible to take it: the alignment places the run.
    if (totals.flexible == 0 && surplus > 0)
        position += surplus * params.alignment;

    std::vector<AxisSlot> slots;
    slots.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const AxisSizes& item = items[i];
        float itemSize = i < current.size() ? current[i] : 0.0f;
        float extra = 0;
        if (params.controlSize)
            itemSize = item.min + (item.preferred - item.min) * lerp + item.flexible * perFlexible;
        else
            extra = item.flexible * perFlexible; // the child keeps its size, the gap grows
        // An uncontrolled child is aligned inside its widened slot: 20 extra at alignment 0.5
        // moves it by 10.
        slots.push_back({position + extra * params.alignment, itemSize});
        position += itemSize + extra + params.spacing;
    }
    return slots;
}

std::vector<AxisSlot> LayoutMath::ArrangeCrossAxis(float size, const AxisParams& params,
                                                   std::span<const AxisSizes> items,
                                                   std::span<const float> current) {
    const float inner = size - params.paddingStart - params.paddingEnd;
    std::vector<AxisSlot> slots;
    slots.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const AxisSizes& item = items[i];
        float itemSize = i < current.size() ? current[i] : 0.0f;
        if (params.controlSize) {
            const float upper = item.flexible > 0 ? inner : item.preferred;
            // The minimum wins over the space there is. With inner 50 and min 60 the child
            // overflows, and centring puts it 5 before the padding edge.
            itemSize = inner < item.min ? item.min : std::min(inner, upper);
        }
        slots.push_back({params.paddingStart + (inner - itemSize) * params.alignment, itemSize});
    }
    return slots;
}

float LayoutMath::HorizontalFraction(BoxAlignment alignment) {
    // The value is read as a cell of a grid three wide, row by row: 5 is column 2, so 1.0 here,
    // and row 1, so 0.5 in VerticalFraction.
    return static_cast<float>(static_cast<int>(alignment) % 3) * 0.5f;
}

float LayoutMath::VerticalFraction(BoxAlignment alignment) {
    return static_cast<float>(static_cast<int>(alignment) / 3) * 0.5f;
}

RectValues LayoutMath::FitAspect(AspectMode mode, float ratio, glm::vec2 parentSize, RectValues v) {
    // NaN passes the first comparison, so the finite test is needed as well.
    if (ratio <= 0 || !std::isfinite(ratio))
        return v;
    const glm::vec2 size = SizeInParent(parentSize, v);
    switch (mode) {
    case AspectMode::None:
        break;
    case AspectMode::WidthControlsHeight:
        // sizeDelta is added to the anchor span, so the span is taken off. Width 160 at ratio 2
        // wants height 80; stretched over a parent 100 high, that is -20.
        v.sizeDelta.y = size.x / ratio - (v.anchorMax.y - v.anchorMin.y) * parentSize.y;
        break;
    case AspectMode::HeightControlsWidth:
        v.sizeDelta.x = size.y * ratio - (v.anchorMax.x - v.anchorMin.x) * parentSize.x;
        break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
        if (parentSize.x <= 0 || parentSize.y <= 0)
            break;
        const bool parentWider = parentSize.x / parentSize.y > ratio;
        // For a 200 by 100 parent and ratio 1, fitting goes by height and gives 100 by 100, while
        // enveloping goes by width and gives 200 by 200.
        const bool byHeight = (mode == AspectMode::FitInParent) == parentWider;
        const glm::vec2 fitted = byHeight ? glm::vec2{parentSize.y * ratio, parentSize.y}
                                          : glm::vec2{parentSize.x, parentSize.x / ratio};
        v.anchorMin = {0, 0};
        v.anchorMax = {1, 1};
        v.anchoredPosition = {0, 0};
        v.sizeDelta = fitted - parentSize;
        break;
    }
    }
    return v;
}

float LayoutMath::CanvasScale(glm::vec2 screen, glm::vec2 reference, float match) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0)
        return 1.0f;
    // Blending logarithms treats doubling and halving alike: width at twice the reference and
    // height at half of it, with match 0.5, give 2^0 = 1, where a plain average would give 1.25.
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    const float t = std::clamp(match, 0.0f, 1.0f);
    return std::exp2(logWidth + (logHeight - logWidth) * t);
}

} // namespace Engine::UI
