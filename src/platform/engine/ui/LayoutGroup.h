#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ui/LayoutMath.h"
#include "platform/engine/ui/RectOffset.h"

namespace Engine::UI {

// Places the active children of its object one after another (the subclasses
// choose the direction), optionally driving their sizes from their layout
// hints. Children with an ignoring LayoutElement keep their own placement.
class LayoutGroup : public Component {
public:
    RectOffset padding{};
    float spacing{0};
    BoxAlignment childAlignment{BoxAlignment::UpperLeft};
    bool childControlWidth{false};
    bool childControlHeight{false};
    bool childForceExpandWidth{true};
    bool childForceExpandHeight{true};

    void VisitFields(FieldVisitor& v) override;

    virtual bool Vertical() const = 0;

    // Axis parameters: main (along the run) and cross.
    AxisParams MainParams() const;
    AxisParams CrossParams() const;

private:
    // Padding, alignment and size control along the horizontal or vertical
    // axis; spacing belongs to the main axis only.
    AxisParams AxisFor(bool horizontal) const;
};

class VerticalLayoutGroup final : public LayoutGroup {
public:
    bool Vertical() const override { return true; }
};

class HorizontalLayoutGroup final : public LayoutGroup {
public:
    bool Vertical() const override { return false; }
};

} // namespace Engine::UI
