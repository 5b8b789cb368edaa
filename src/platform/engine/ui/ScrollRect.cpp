/*
 * Moves the content by rewriting its anchored position, from drags, the wheel, code or the
 * per-frame coasting and spring. The paths share Offset, which tells how far a planned move leaves
 * the content off its limits, and SetContentPosition, which writes the result and raises
 * onValueChanged. A drag records its start in OnBeginDrag, OnDrag places the content from that
 * start, and LateUpdate samples the speed that carries on after OnEndDrag. Rectangles are in
 * pixels with y down while positions and velocities are in canvas units with y up, hence the
 * divisions by Scale and the flipped y signs.
 */
#include "platform/engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/LayoutMath.h"
#include "platform/engine/ui/UILayout.h"

namespace Engine::UI {

namespace {

// How far a drag past the end shows: less and less as it is pulled further.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0)
        return 0;
    // Approaches viewSize but never reaches it. In a view of 1000, a pull of 100 shows as about 52
    // and a pull of 1000 as about 355. The sign of the pull is kept.
    return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float result = target + (change + temp) * e;
    // The step reached or passed the target: land on it exactly and drop the speed, so the spring
    // does not swing to the other side.
    if ((target - current > 0) == (result > target)) {
        result = target;
        velocity = 0;
    }
    return result;
}

} // namespace

void ScrollRect::VisitFields(FieldVisitor& v) {
    Field(v, "content", content);
    Field(v, "viewport", viewport);
    Field(v, "horizontal", horizontal);
    Field(v, "vertical", vertical);
    Field(v, "movementType", movementType);
    Field(v, "elasticity", elasticity);
    Field(v, "inertia", inertia);
    Field(v, "decelerationRate", decelerationRate);
    Field(v, "scrollSensitivity", scrollSensitivity);
    Field(v, "onValueChanged", onValueChanged);
}

ScreenRect ScrollRect::ViewRect() const {
    if (RectTransform* view = viewport.Get())
        return view->screenRect;
    if (auto* own = dynamic_cast<RectTransform*>(&GetTransform()))
        return own->screenRect;
    return {};
}

ScreenRect ScrollRect::ContentRect() const {
    RectTransform* rt = content.Get();
    if (!rt)
        return {};
    RectTransform* parent = rt->ParentRect();
    if (!parent)
        return rt->screenRect;
    // Placed afresh from the anchors because screenRect may predate the latest change of position
    // or size. Without a parent rectangle there is nothing to place against, so the stored one has
    // to do.
    RectValues values{rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta};
    return LayoutMath::Place(parent->screenRect, values, parent->canvasScale);
}

float ScrollRect::Scale() const {
    RectTransform* rt = content.Get();
    float scale = rt ? rt->canvasScale : 1.0f;
    // Callers divide by this, so a missing content or a scale not above zero counts as 1.
    return scale > 0 ? scale : 1.0f;
}

glm::vec2 ScrollRect::Offset(glm::vec2 delta) const {
    glm::vec2 offset{0, 0};
    RectTransform* rt = content.Get();
    if (movementType == MovementType::Unrestricted || !rt)
        return offset;
    const float scale = Scale();
    const ScreenRect view = ViewRect();
    ScreenRect c = ContentRect();
    c.x += delta.x * scale;
    c.y -= delta.y * scale; // units are y up, pixels y down
    const glm::vec2 pivot = rt->pivot;
    auto axis = [](float cmin, float cmax, float vmin, float vmax, float pivotFromStart) {
        // With a view of 0..100 and content at 0..40, pivot 0.5 widens the content to -30..70. The
        // result is then 30, which centres it at 30..70; with pivot 0 it would stay at 0..40.
        if (cmax - cmin < vmax - vmin) {
            // Short content counts as view-sized, placed by its pivot.
            float excess = (vmax - vmin) - (cmax - cmin);
            cmin -= excess * pivotFromStart;
            cmax += excess * (1 - pivotFromStart);
        }
        // The start edge is tested first. Content at 20..220 in a view of 0..100 gives -20, and
        // content at -150..50 gives 50.
        if (cmin > vmin)
            return vmin - cmin;
        if (cmax < vmax)
            return vmax - cmax;
        return 0.0f;
    };
    if (horizontal)
        offset.x = axis(c.x, c.Right(), view.x, view.Right(), pivot.x) / scale;
    // The pivot is measured from the bottom but pixels run from the top, so both the pivot and the
    // result are flipped.
    if (vertical)
        offset.y = -axis(c.y, c.Bottom(), view.y, view.Bottom(), 1 - pivot.y) / scale;
    return offset;
}

void ScrollRect::SetContentPosition(glm::vec2 anchored) {
    RectTransform* rt = content.Get();
    if (!rt)
        return;
    // An axis that is switched off keeps its value, whatever the caller worked out for it.
    if (!horizontal)
        anchored.x = rt->anchoredPosition.x;
    if (!vertical)
        anchored.y = rt->anchoredPosition.y;
    // No event for an unchanged position, so a handler that sets the same position again does not
    // set off another round.
    if (anchored == rt->anchoredPosition)
        return;
    rt->anchoredPosition = anchored;
    // Hits and drawing follow the scroll at once; the canvas then finds only
    // this move and lays nothing out.
    UILayout::Follow(rt->GetGameObject());
    onValueChanged.Invoke(NormalizedPosition());
}

glm::vec2 ScrollRect::NormalizedPosition() const {
    const ScreenRect view = ViewRect();
    const ScreenRect c = ContentRect();
    glm::vec2 n{0, 0};
    float hiddenX = c.width - view.width;
    // Content that fits the view has no range to divide by, so the answer is just 0 or 1, by which
    // side it sticks out on.
    n.x = hiddenX > 0 ? (view.x - c.x) / hiddenX : (view.x > c.x ? 1.0f : 0.0f);
    float hiddenY = c.height - view.height;
    // Content 300 tall in a view of 100 hides 200; with its top 50 above the view's top this gives
    // 1 - 50/200 = 0.75.
    n.y = hiddenY > 0 ? 1 - (view.y - c.y) / hiddenY : (c.Bottom() > view.Bottom() ? 1.0f : 0.0f);
    return n;
}

void ScrollRect::SetAxisNormalized(int axis, float value) {
    RectTransform* rt = content.Get();
    if (!rt)
        return;
    const ScreenRect view = ViewRect();
    const ScreenRect c = ContentRect();
    const float scale = Scale();
    glm::vec2 position = rt->anchoredPosition;
    if (axis == 0) {
        float desired = view.x - value * (c.width - view.width);
        position.x += (desired - c.x) / scale;
    } else {
        // The inverse of NormalizedPosition: with the same 200 hidden, 0.75 puts the content's top
        // 50 pixels above the view's. The value is not limited to 0..1 here.
        float desired = view.y - (1 - value) * (c.height - view.height);
        position.y -= (desired - c.y) / scale;
    }
    m_Velocity[axis] = 0;
    SetContentPosition(position);
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
    // Each axis is applied on its own, so onValueChanged may fire twice, the first time with only
    // x moved.
    SetAxisNormalized(0, position.x);
    SetAxisNormalized(1, position.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetAxisNormalized(0, value);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetAxisNormalized(1, value);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
    if (data.button == 0)
        m_Velocity = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* rt = content.Get();
    if (data.button != 0 || !rt || !IsActiveAndEnabled())
        return;
    m_Dragging = true;
    // From the press, so the content stays under the finger across the threshold.
    m_PointerStart = data.pressPosition;
    m_ContentStart = rt->anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* rt = content.Get();
    if (!m_Dragging || data.button != 0 || !rt)
        return;
    const float scale = Scale();
    glm::vec2 moved = (data.position - m_PointerStart) / scale;
    // Measured from the start of the drag rather than added up per event, so pulling past an end
    // and back returns the content to the same place under the pointer.
    glm::vec2 position = m_ContentStart + glm::vec2(moved.x, -moved.y);
    // Offset works from where the content is now, so it is given the difference, not the position
    // itself. Adding the result puts the content exactly at its limit; the elastic case below then
    // gives part of the pull back.
    glm::vec2 offset = Offset(position - rt->anchoredPosition);
    position += offset;
    if (movementType == MovementType::Elastic) {
        const ScreenRect view = ViewRect();
        if (offset.x != 0)
            position.x -= RubberDelta(offset.x, view.width / scale);
        if (offset.y != 0)
            position.y -= RubberDelta(offset.y, view.height / scale);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    if (data.button == 0)
        m_Dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    RectTransform* rt = content.Get();
    if (!rt || !IsActiveAndEnabled())
        return;
    glm::vec2 delta = data.scrollDelta;
    // A one-way view takes either wheel axis.
    if (vertical && !horizontal) {
        if (std::abs(delta.x) > std::abs(delta.y))
            delta.y = delta.x;
        delta.x = 0;
    } else if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x))
            delta.x = delta.y;
        delta.y = 0;
    }
    // The wheel turned away from the user shows what lies above: content goes down.
    glm::vec2 position = rt->anchoredPosition - delta * scrollSensitivity;
    // The wheel stops at the ends even in elastic mode, with no rubber band.
    position += Offset(position - rt->anchoredPosition);
    m_Velocity = {0, 0};
    SetContentPosition(position);
}

void ScrollRect::LateUpdate() {
    RectTransform* rt = content.Get();
    float dt = GetRuntime().GetTime().UnscaledDeltaTime();
    if (!rt || dt <= 0)
        return;
    const glm::vec2 current = rt->anchoredPosition;
    if (m_Dragging) {
        if (inertia) {
            glm::vec2 frameVelocity = (current - m_PreviousPosition) / dt;
            // Blends towards this frame's speed so that one jerky frame does not decide the coast.
            // At 60 frames a second a sixth of the difference is taken; from 0.1 s per frame
            // upwards, all of it.
            m_Velocity += (frameVelocity - m_Velocity) * std::min(1.0f, dt * 10);
        }
        m_PreviousPosition = current;
        return;
    }
    // Not zero when the content lies outside its limits now, after an elastic pull or because a
    // size changed. At rest and within limits, the frame ends here.
    glm::vec2 offset = Offset({0, 0});
    if (offset == glm::vec2(0, 0) && m_Velocity == glm::vec2(0, 0)) {
        // Kept current while idle too, so the first sample of the next drag does not include older
        // moves.
        m_PreviousPosition = current;
        return;
    }
    glm::vec2 position = current;
    for (int axis = 0; axis < 2; ++axis) {
        float& v = m_Velocity[axis];
        if (movementType == MovementType::Elastic && offset[axis] != 0) {
            // The spring takes over the coasting speed in v and updates it, so a fling past the
            // end slows down before it returns.
            position[axis] =
                SmoothDamp(current[axis], current[axis] + offset[axis], v, elasticity, dt);
        } else if (inertia) {
            // Raised to dt so the slowdown does not depend on the frame rate: at 0.135, a speed of
            // 1000 is about 367 after half a second and 135 after one.
            v *= std::pow(decelerationRate, dt);
            position[axis] += v * dt;
        } else {
            v = 0;
        }
        // Decay alone never reaches zero, so anything below one unit per second counts as stopped.
        if (std::abs(v) < 1)
            v = 0;
    }
    if (movementType == MovementType::Clamped) {
        // Also pulls content back inside in one step when it was already out of bounds without any
        // speed.
        glm::vec2 clamp = Offset(position - current);
        position += clamp;
        // Coasting into an end stops there.
        for (int axis = 0; axis < 2; ++axis)
            if (clamp[axis] != 0)
                m_Velocity[axis] = 0;
    }
    SetContentPosition(position);
    m_PreviousPosition = rt->anchoredPosition;
}

void ScrollRect::OnDisable() {
    // Drag events still arriving are then ignored until a new OnBeginDrag.
    m_Dragging = false;
    m_Velocity = {0, 0};
}

} // namespace Engine::UI
