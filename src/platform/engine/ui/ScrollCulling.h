#pragma once

#include "platform/engine/Component.h"

namespace Engine {
class GameObject;
} // namespace Engine

namespace Engine::UI {

class Canvas;

// Put beside a ScrollRect whose content is a list: every frame, each active
// child of the content (an "item") has its first child (its "face") active
// only while the item lies within `margin` canvas units of the viewport. An
// off-screen item then costs nothing: its face's objects are not laid out,
// moved, drawn, hit or updated, while the item itself keeps its place (and its
// height) in the list.
//
// A list item therefore keeps everything it draws under one face child, and
// nothing else as its first child; items without children are left alone.
// The culling toggles only the face, so code may keep setting ActiveSelf of
// objects inside it, and those keep their own state across culling.
class ScrollCulling : public Component {
public:
    // Canvas units past each side of the viewport in which faces stay on, so
    // that a fast scroll finds them ready.
    float margin{600};

    void VisitFields(FieldVisitor& v) override;
    // After the scroll view's own LateUpdate (it comes first on the object),
    // so the items are judged where this frame's move put them.
    void LateUpdate() override;

    // Shows and hides the faces for where the content is now; returns how many
    // faces it turned on or off. Faces turned on are laid out at once, so they
    // draw and take hits in place in this very frame.
    int Cull();

private:
    Canvas* OwnCanvas() const;
};

} // namespace Engine::UI
