#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace ZellerCasualGameKit {

// Lays its children out as a grid of square cells, `coloumns` to a row, and
// makes its own rectangle as tall as the rows it filled (a scroll view's
// content). Runs once, shortly after it starts.
class CustomGridLayout : public Engine::Component {
public:
    // Its own rectangle, taken at start.
    Engine::Ref<Engine::RectTransform> container;
    int coloumns{3};
    float padding{0.0f};
    float spacing{0.0f};

    static constexpr double SettleSeconds = 0.1;

    void Start() override;
    void VisitFields(Engine::FieldVisitor& v) override;

    // The side of one cell in a container of the given width.
    float CellSize(float width) const;
    // The container's height for `children` cells of side `cell`.
    float GridHeight(std::size_t children, float cell) const;

private:
    Engine::Routine Arrange();
    // The container's width as its canvas last placed it, in canvas units.
    float ContainerWidth() const;
};

} // namespace ZellerCasualGameKit
