/*
 * Computes UI rectangles from anchors, pivot, offset and size. LocalRect gives size and pivot
 * offset, RectInParent places that in the parent, and RectInRoot repeats this down the chain of
 * parents.
 */
#include "platform/engine/RectTransform.h"

#include "platform/engine/GameObject.h"

namespace Engine {

void RectTransform::VisitFields(FieldVisitor& v) {
    Transform::VisitFields(v);
    Field(v, "anchorMin", anchorMin);
    Field(v, "anchorMax", anchorMax);
    Field(v, "pivot", pivot);
    Field(v, "anchoredPosition", anchoredPosition);
    Field(v, "sizeDelta", sizeDelta);
}

RectTransform* RectTransform::ParentRect() const {
    auto* parent = GetGameObject().Parent();
    return parent ? parent->GetTransform().AsRect() : nullptr;
}

Rect RectTransform::LocalRect(glm::vec2 parentSize) const {
    // For a parent 200 wide, anchors 0.25 and 0.75 and a sizeDelta of 10, the width is 200 * 0.5 +
    // 10 = 110; a pivot of 0.5 puts the left edge at -55.
    glm::vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::RectInParent(const Rect& parentRect) const {
    glm::vec2 parentSize{parentRect.width, parentRect.height};
    glm::vec2 anchorRefMin = parentRect.Min() + parentSize * anchorMin;
    glm::vec2 anchorRefMax = parentRect.Min() + parentSize * anchorMax;
    // The pivot sits at the anchored position from the pivot-weighted point
    // between the anchors.
    glm::vec2 pivotPoint = anchorRefMin + (anchorRefMax - anchorRefMin) * pivot + anchoredPosition;
    Rect local = LocalRect(parentSize);
    return {pivotPoint.x + local.x, pivotPoint.y + local.y, local.width, local.height};
}

Rect RectTransform::RectInRoot(const Rect& rootRect) const {
    auto* parent = ParentRect();
    // The topmost rectangle takes rootRect whole and its own anchors are ignored. A parent with a
    // plain Transform also ends the walk.
    if (!parent)
        return rootRect;
    return RectInParent(parent->RectInRoot(rootRect));
}

void RectTransform::SetSize(glm::vec2 size, glm::vec2 parentSize) {
    // Solves LocalRect's size formula for sizeDelta using the current anchors, so set the anchors
    // first.
    sizeDelta = size - parentSize * (anchorMax - anchorMin);
}

} // namespace Engine
