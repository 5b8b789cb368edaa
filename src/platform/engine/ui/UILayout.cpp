/*
 * Sizes, places and draws the tree of rectangles under a canvas. Rebuild walks down from the
 * canvas: an object is fitted and placed in its parent, then its layout group writes new anchors
 * and sizes into the children before they are placed in turn. Size hints are gathered the other
 * way, from the graphics and inner groups upwards, and width is settled before height because
 * wrapped text needs its width. DrawCanvas reads the screen rectangles and scales the last pass
 * stored, so a rebuild must come first. Follow shifts those rectangles after a move without a full
 * pass.
 */
#include "platform/engine/ui/UILayout.h"

#include <algorithm>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/WorldCanvas.h"

namespace Engine::UI {

namespace {

// Counterpart of ValuesOf: writes the five fields a placement is computed from. The screenRect
// stays as it was until Place computes it.
void Apply(RectTransform& rt, const RectValues& v) {
    rt.anchorMin = v.anchorMin;
    rt.anchorMax = v.anchorMax;
    rt.pivot = v.pivot;
    rt.anchoredPosition = v.anchoredPosition;
    rt.sizeDelta = v.sizeDelta;
}

// Takes null, so the result of GetComponent can be passed straight in.
bool Enabled(const Component* c) {
    return c && c->Enabled();
}

// A nested canvas lays out and draws itself.
bool IsNestedCanvas(const GameObject& object, const Canvas& root) {
    auto* canvas = object.GetComponent<Canvas>();
    return canvas && canvas != &root && canvas->Enabled();
}

// GroupHints and Arrange cast the children's transforms to RectTransform unchecked and rely on
// this test. A disabled LayoutElement cannot take its object out of the layout.
bool InLayout(const GameObject& child) {
    if (!child.ActiveSelf() || !child.GetComponent<RectTransform>())
        return false;
    auto* element = child.GetComponent<LayoutElement>();
    return !(Enabled(element) && element->ignoreLayout);
}

std::vector<GameObject*> LayoutChildren(const GameObject& object) {
    std::vector<GameObject*> children;
    for (const auto& child : object.Children())
        if (InLayout(*child))
            children.push_back(child.get());
    return children;
}

// A negative value in the element means not set and keeps the hint. Preferred is then raised to at
// least min: hints of 20 and 50 with only minWidth set to 80 become 80 and 80.
AxisSizes Override(AxisSizes hints, const LayoutElement* element, bool width) {
    if (!Enabled(element))
        return hints;
    float min = width ? element->minWidth : element->minHeight;
    float preferred = width ? element->preferredWidth : element->preferredHeight;
    float flexible = width ? element->flexibleWidth : element->flexibleHeight;
    if (min >= 0)
        hints.min = min;
    if (preferred >= 0)
        hints.preferred = preferred;
    if (flexible >= 0)
        hints.flexible = flexible;
    hints.preferred = std::max(hints.preferred, hints.min);
    return hints;
}

// Screen pixels back to canvas units, from the last placement: 300 pixels at scale 1.5 are 200
// units.
glm::vec2 UnitSize(const RectTransform& rt) {
    return {rt.screenRect.width / rt.canvasScale, rt.screenRect.height / rt.canvasScale};
}

// The width a group gives a child when it asks for the child's height: its
// inner width in a vertical group that drives widths, the child's preferred
// width in a horizontal one that does, otherwise the width the child has.
float ChildWidthForHeight(const LayoutGroup& group, const GameObject& child, float innerWidth,
                          float currentWidth) {
    if (!group.childControlWidth)
        return currentWidth;
    return group.Vertical() ? innerWidth : UILayout::WidthHints(child).preferred;
}

AxisSizes GroupHints(const LayoutGroup& group, const GameObject& object, bool width,
                     float ownWidth) {
    // True when the axis asked for is the one the group stacks along: height in a vertical group,
    // width in a horizontal one.
    bool main = group.Vertical() != width;
    AxisParams params = main ? group.MainParams() : group.CrossParams();
    // Matters only when heights are asked for; WidthHints passes 0. A width of 200 with 10 of
    // padding on each side leaves 180, and padding wider than the object leaves 0.
    float innerWidth = std::max(0.0f, ownWidth - group.padding.left - group.padding.right);
    std::vector<AxisSizes> items;
    for (GameObject* child : LayoutChildren(object)) {
        auto& rt = static_cast<RectTransform&>(child->GetTransform());
        AxisSizes own =
            width ? UILayout::WidthHints(*child)
                  : UILayout::HeightHints(
                        *child, ChildWidthForHeight(group, *child, innerWidth, UnitSize(rt).x));
        // The size from the last placement, since hints can be asked for before this pass has
        // reached the child.
        float current = width ? UnitSize(rt).x : UnitSize(rt).y;
        items.push_back(LayoutMath::ChildSizes(params, own, current));
    }
    return main ? LayoutMath::MainAxisTotals(params, items)
                : LayoutMath::CrossAxisTotals(params, items);
}

// Several graphics on one object share its rectangle, so each hint is the largest among them:
// preferred widths of 30 and 50 give 50. Disabled graphics do not count.
AxisSizes GraphicHints(const GameObject& object, bool width, float ownWidth) {
    AxisSizes hints;
    object.VisitComponents<Graphic>([&](const Graphic& graphic) {
        if (!graphic.Enabled())
            return;
        AxisSizes g = width ? graphic.WidthHints() : graphic.HeightHints(ownWidth);
        hints.min = std::max(hints.min, g.min);
        hints.preferred = std::max(hints.preferred, g.preferred);
        hints.flexible = std::max(hints.flexible, g.flexible);
    });
    return hints;
}

// One walk down a canvas's tree at a fixed scale, counting the objects it places.
class Pass {
public:
    Pass(Canvas& canvas, float scale) : m_Canvas(canvas), m_Scale(scale) {}

    std::size_t Placed() const { return m_Placed; }

    // The order is fixed: an object's own rectangle must be final before Arrange divides it among
    // the children, and Arrange must have written their values before they are placed. An object
    // without a RectTransform ends its branch.
    void Place(GameObject& object, const ScreenRect& parent, bool isRoot) {
        auto* rt = object.GetComponent<RectTransform>();
        if (!rt)
            return;
        ++m_Placed;
        rt->canvasScale = m_Scale;
        // The root takes the given rectangle as it is, so fitters on the canvas object itself have
        // no effect here.
        if (isRoot) {
            rt->screenRect = parent;
        } else {
            Fit(object, *rt, parent);
            rt->screenRect = LayoutMath::Place(parent, UILayout::ValuesOf(*rt), m_Scale);
        }
        // An inactive object is placed (a group may read its size), what lies
        // below it is not: it is placed by the pass its activation causes.
        if (!object.ActiveSelf())
            return;
        if (auto* group = object.GetComponent<LayoutGroup>(); Enabled(group))
            Arrange(object, *group, *rt);
        for (const auto& child : object.Children())
            if (!IsNestedCanvas(*child, m_Canvas))
                Place(*child, rt->screenRect, false);
    }

private:
    void Fit(GameObject& object, RectTransform& rt, const ScreenRect& parent) {
        glm::vec2 parentUnits{parent.width / m_Scale, parent.height / m_Scale};
        if (auto* fitter = object.GetComponent<ContentSizeFitter>(); Enabled(fitter)) {
            using Mode = ContentSizeFitter::FitMode;
            auto pick = [](const AxisSizes& h, Mode mode) {
                return mode == Mode::MinSize ? h.min : h.preferred;
            };
            RectValues values = UILayout::ValuesOf(rt);
            // The size the object would have now; the fitter corrects from it.
            glm::vec2 size = LayoutMath::SizeInParent(parentUnits, values);
            if (fitter->horizontalFit != Mode::Unconstrained) {
                float want = pick(UILayout::WidthHints(object), fitter->horizontalFit);
                // Changed by the difference and not set, because with stretched anchors part of
                // the size comes from the parent. At size 300 with a sizeDelta of 100, a wanted
                // 120 takes off 180 and leaves -80.
                rt.sizeDelta.x += want - size.x;
                size.x = want;
            }
            if (fitter->verticalFit != Mode::Unconstrained) {
                // Uses the width just fitted, so text wraps at its new width before its height is
                // taken.
                float want = pick(UILayout::HeightHints(object, size.x), fitter->verticalFit);
                rt.sizeDelta.y += want - size.y;
            }
        }
        // Comes after the size fitter and reads the values afresh, so the ratio is applied to the
        // fitted size.
        if (auto* aspect = object.GetComponent<AspectRatioFitter>(); Enabled(aspect))
            Apply(rt, LayoutMath::FitAspect(aspect->aspectMode, aspect->aspectRatio, parentUnits,
                                            UILayout::ValuesOf(rt)));
    }

    // Shares the group's size among its children, in canvas units. The item, current-size and slot
    // lists all run parallel to children, so an index means the same child in each.
    void Arrange(GameObject& object, const LayoutGroup& group, const RectTransform& rt) {
        auto children = LayoutChildren(object);
        if (children.empty())
            return;
        glm::vec2 size = UnitSize(rt);
        AxisParams main = group.MainParams();
        AxisParams cross = group.CrossParams();
        float mainSize = group.Vertical() ? size.y : size.x;
        float crossSize = group.Vertical() ? size.x : size.y;
        float innerWidth = std::max(0.0f, size.x - group.padding.left - group.padding.right);

        std::vector<AxisSizes> mainItems, crossItems;
        std::vector<float> mainCurrent, crossCurrent;
        for (GameObject* child : children) {
            auto& crt = static_cast<RectTransform&>(child->GetTransform());
            // Worked out from the group's new size, as the child's own screenRect still dates from
            // an earlier pass.
            glm::vec2 current = LayoutMath::SizeInParent(size, UILayout::ValuesOf(crt));
            AxisSizes w = UILayout::WidthHints(*child);
            // The height is asked for at the width the child is going to get, so wrapped text
            // reports the lines it will really need.
            AxisSizes h = UILayout::HeightHints(
                *child, ChildWidthForHeight(group, *child, innerWidth, current.x));
            float cw = current.x, ch = current.y;
            // Width and height swap roles here: a vertical group stacks heights and treats widths
            // as the cross axis.
            if (group.Vertical()) {
                mainItems.push_back(LayoutMath::ChildSizes(main, h, ch));
                crossItems.push_back(LayoutMath::ChildSizes(cross, w, cw));
                mainCurrent.push_back(ch);
                crossCurrent.push_back(cw);
            } else {
                mainItems.push_back(LayoutMath::ChildSizes(main, w, cw));
                crossItems.push_back(LayoutMath::ChildSizes(cross, h, ch));
                mainCurrent.push_back(cw);
                crossCurrent.push_back(ch);
            }
        }
        auto mainSlots = LayoutMath::ArrangeMainAxis(mainSize, main, mainItems, mainCurrent);
        auto crossSlots = LayoutMath::ArrangeCrossAxis(crossSize, cross, crossItems, crossCurrent);
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto& crt = static_cast<RectTransform&>(children[i]->GetTransform());
            RectValues values = UILayout::ValuesOf(crt);
            const AxisSlot& m = mainSlots[i];
            const AxisSlot& c = crossSlots[i];
            // Insets and sizes are passed as x, then y, so a vertical group puts the cross slot
            // first.
            if (group.Vertical())
                LayoutMath::SetInsetAndSize(values, {c.position, m.position}, {c.size, m.size});
            else
                LayoutMath::SetInsetAndSize(values, {m.position, c.position}, {m.size, c.size});
            // Replaces the child's own layout values; its screenRect follows when Place reaches
            // it, after any fitter on the child has had its turn.
            Apply(crt, values);
        }
    }

    Canvas& m_Canvas;
    float m_Scale;
    std::size_t m_Placed{0};
};

// The rectangles below object that its canvas places, shifted by pixels.
void ShiftChildren(GameObject& object, glm::vec2 pixels) {
    for (const auto& child : object.Children()) {
        RectTransform* rt = child->GetTransform().AsRect();
        // A nested canvas places its own tree, so the shift stops there.
        if (!rt || Enabled(child->GetComponent<Canvas>()))
            continue;
        rt->screenRect.x += pixels.x;
        rt->screenRect.y += pixels.y;
        // As in Place, an inactive child's own rectangle is kept current but nothing below it is.
        if (child->ActiveSelf())
            ShiftChildren(*child, pixels);
    }
}

// clip: the rectangle of the masks above, null when none.
void DrawTree(GameObject& object, const Canvas& root, DrawList& list, float alpha,
              const ScreenRect* clip) {
    if (!object.ActiveSelf())
        return;
    auto* rt = object.GetTransform().AsRect();
    if (!rt)
        return;
    // The margin: how far drawing may reach past a rectangle.
    if (clip && rt->screenRect.Outside(*clip, UILayout::CullMargin * rt->canvasScale))
        return;
    // Alphas multiply down the tree: 0.5 from above and 0.8 here give 0.4, or 0.8 when this group
    // ignores its parents.
    if (auto* group = object.GetComponent<CanvasGroup>(); Enabled(group))
        alpha = (group->ignoreParentGroups ? 1.0f : alpha) * group->alpha;
    if (alpha <= 0.0f)
        return;
    // Drawn before the children, so they appear on top of their parent.
    object.VisitComponents<Graphic>([&](Graphic& graphic) {
        if (graphic.Enabled())
            graphic.Draw(list, rt->screenRect, rt->canvasScale, alpha);
    });
    // The clip is pushed after the object's own graphics, so a mask cuts only what lies below it.
    // The early returns all come before this point, which keeps pushes and pops paired.
    const bool masks = Enabled(object.GetComponent<RectMask2D>());
    ScreenRect inner;
    if (masks) {
        list.PushClip(rt->screenRect);
        // Nested masks narrow each other. The children get a pointer to this local, which is valid
        // because their drawing ends before this call returns.
        inner = clip ? clip->Intersect(rt->screenRect) : rt->screenRect;
        clip = &inner;
    }
    for (const auto& child : object.Children())
        if (!IsNestedCanvas(*child, root))
            DrawTree(*child, root, list, alpha, clip);
    if (masks)
        list.PopClip();
}

} // namespace

// A renderer counts only with a size above zero on both axes. Otherwise the ScreenSize service
// answers, and without one ScreenSize's default does.
glm::vec2 UILayout::ScreenPixels(Runtime& runtime) {
    if (auto* renderer = runtime.Services().Get<Renderer>()) {
        auto size = renderer->Size();
        if (size.x > 0 && size.y > 0)
            return {static_cast<float>(size.x), static_cast<float>(size.y)};
    }
    if (auto* screen = runtime.Services().Get<ScreenSize>())
        return screen->size;
    return ScreenSize{}.size;
}

// Returns the number of objects placed, 0 for a canvas that is inactive or under an inactive
// parent; its old rectangles then stay as they were.
std::size_t UILayout::Rebuild(Canvas& canvas) {
    GameObject& object = canvas.GetGameObject();
    if (!object.ActiveInHierarchy())
        return 0;
    const float scale = canvas.ScaleFactor();
    // A world canvas is its own size, in the pixels of its picture.
    const glm::vec2 size =
        canvas.IsWorldSpace() ? WorldCanvas::Size(canvas) * scale : canvas.ScreenPixels();
    Pass pass(canvas, scale);
    pass.Place(object, ScreenRect{0, 0, size.x, size.y}, true);
    return pass.Placed();
}

void UILayout::DrawCanvas(Canvas& canvas, DrawList& list) {
    float alpha = 1.0f;
    // Groups above the canvas still fade it (a fading pop-up root).
    for (GameObject* o = canvas.GetGameObject().Parent(); o; o = o->Parent())
        if (auto* group = o->GetComponent<CanvasGroup>(); Enabled(group)) {
            // A group that ignores its parents still adds its own alpha but ends the climb, as in
            // DrawTree. Parents at 0.5 and 0.5 start the canvas at 0.25.
            alpha *= group->alpha;
            if (group->ignoreParentGroups)
                break;
        }
    DrawTree(canvas.GetGameObject(), canvas, list, alpha, nullptr);
}

RectValues UILayout::ValuesOf(const RectTransform& rt) {
    return RectValues{rt.anchorMin, rt.anchorMax, rt.pivot, rt.anchoredPosition, rt.sizeDelta};
}

// Places rt against the rectangle and scale its parent has now, without storing the result. With
// no parent rectangle it returns the present one, so Follow sees no shift.
ScreenRect UILayout::PlacedInParent(const RectTransform& rt) {
    const RectTransform* parent = rt.ParentRect();
    if (!parent)
        return rt.screenRect;
    return LayoutMath::Place(parent->screenRect, ValuesOf(rt), parent->canvasScale);
}

// Takes over the new position only: width and height stay as the last pass left them, so a change
// of size needs Rebuild.
void UILayout::Follow(GameObject& moved) {
    RectTransform* rt = moved.GetTransform().AsRect();
    if (!rt)
        return;
    const ScreenRect placed = PlacedInParent(*rt);
    // Everything below moves by the same number of pixels, so one difference serves the whole
    // branch.
    const glm::vec2 shift{placed.x - rt->screenRect.x, placed.y - rt->screenRect.y};
    if (shift == glm::vec2(0, 0))
        return;
    // Set, not shifted, so that following the same move again finds nothing to do.
    rt->screenRect.x = placed.x;
    rt->screenRect.y = placed.y;
    if (moved.ActiveSelf())
        ShiftChildren(moved, shift);
}

// An enabled group speaks for its object in place of the graphics, so a panel with a background
// picture is measured by its children. The object's own LayoutElement has the last word.
AxisSizes UILayout::WidthHints(const GameObject& object) {
    AxisSizes hints;
    if (auto* group = object.GetComponent<LayoutGroup>(); Enabled(group))
        hints = GroupHints(*group, object, true, 0);
    else
        hints = GraphicHints(object, true, 0);
    return Override(hints, object.GetComponent<LayoutElement>(), true);
}

// width is the width to assume, in canvas units, and need not be the one the object has now.
// Graphics get it as it is; a group takes off its padding first.
AxisSizes UILayout::HeightHints(const GameObject& object, float width) {
    AxisSizes hints;
    if (auto* group = object.GetComponent<LayoutGroup>(); Enabled(group))
        hints = GroupHints(*group, object, false, width);
    else
        hints = GraphicHints(object, false, width);
    return Override(hints, object.GetComponent<LayoutElement>(), false);
}

} // namespace Engine::UI
