/*
 * Places child rectangles in rows of equal square cells and then fits the container's height to
 * them. Start launches one routine, which checks the settings, waits for the canvas to give the
 * container a width, derives the cell side from that width, pins each child by its insets from the
 * left and top, and sets the height last.
 */
#include "minigame/CustomGridLayout.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace ZellerCasualGameKit {

namespace {

// Pins a child to its parent's left edge at `inset`, `size` wide.
void PlaceFromLeft(Engine::RectTransform& rt, float inset, float size) {
    rt.anchorMin.x = 0.0f;
    rt.anchorMax.x = 0.0f;
    rt.sizeDelta.x = size;
    // The anchored position is that of the pivot: an inset of 10, a size of 100 and a pivot of 0.5
    // give 60.
    rt.anchoredPosition.x = inset + size * rt.pivot.x;
}

// Pins a child to its parent's top edge at `inset`, `size` tall.
void PlaceFromTop(Engine::RectTransform& rt, float inset, float size) {
    rt.anchorMin.y = 1.0f;
    rt.anchorMax.y = 1.0f;
    rt.sizeDelta.y = size;
    // Up is positive, so going down from the top edge is negative, and the pivot is measured from
    // the bottom: inset 10, size 100 and pivot 0.25 give -85.
    rt.anchoredPosition.y = -(inset + size * (1.0f - rt.pivot.y));
}

} // namespace

void CustomGridLayout::Start() {
    StartRoutine(Arrange());
}

float CustomGridLayout::CellSize(float width) const {
    // Takes off the two outer paddings and the gaps between columns, then shares out the rest:
    // width 340, padding 10, spacing 10 and 3 columns leave 300, so 100 each. The column count
    // must be above zero, which Arrange checks first.
    return (width - (2.0f * padding + spacing * static_cast<float>(coloumns - 1))) /
           static_cast<float>(coloumns);
}

float CustomGridLayout::GridHeight(std::size_t children, float cell) const {
    const std::size_t columns = static_cast<std::size_t>(coloumns);
    // Integer division rounded up, so a part-filled row counts: 7 children in 3 columns make (7 +
    // 2) / 3 = 3 rows.
    const float rows = static_cast<float>((children + columns - 1) / columns);
    return 2.0f * padding + spacing * (rows - 1.0f) + cell * rows;
}

float CustomGridLayout::ContainerWidth() const {
    const Engine::RectTransform* rt = container.Get();
    if (!rt)
        return 0.0f;
    // Dividing by the scale turns the screen width into canvas units; a scale that is not positive
    // gives 0 instead of a division by zero.
    return rt->canvasScale > 0.0f ? rt->screenRect.width / rt->canvasScale : 0.0f;
}

Engine::Routine CustomGridLayout::Arrange() {
    container = Engine::Ref<Engine::RectTransform>(GetTransform().AsRect());
    Engine::Log& log = GetRuntime().GetLog();
    if (coloumns <= 0) {
        log.Info("Number of coloums in zero or invalid");
        co_return;
    }
    if (spacing < 0.0f || padding < 0.0f) {
        log.Info("Invalid spacing/padding");
        co_return;
    }
    if (!container)
        co_return;
    // The container's width is known once its canvas has laid it out.
    co_await Engine::WaitSeconds(SettleSeconds);

    const float cell = CellSize(ContainerWidth());
    Engine::GameObject& grid = GetGameObject();
    int column = 0;
    int row = 0;
    for (std::size_t i = 0; i < grid.ChildCount(); ++i) {
        // A child without a rectangle is not moved but still uses up a cell, as the column
        // advances either way.
        if (Engine::RectTransform* child = grid.Child(i)->GetTransform().AsRect()) {
            PlaceFromLeft(*child, padding + (cell + spacing) * static_cast<float>(column), cell);
            PlaceFromTop(*child, padding + (cell + spacing) * static_cast<float>(row), cell);
        }
        if (++column == coloumns) {
            column = 0;
            ++row;
        }
    }

    co_await Engine::EndOfFrame();
    // Looked up again, since the rectangle may have gone during the wait.
    if (Engine::RectTransform* rt = container.Get())
        rt->sizeDelta.y = GridHeight(grid.ChildCount(), cell);
}

void CustomGridLayout::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "coloumns", coloumns);
    Engine::Field(v, "padding", padding);
    Engine::Field(v, "spacing", spacing);
}

} // namespace ZellerCasualGameKit
