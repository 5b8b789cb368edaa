/*
 * Checks how a grid layout sizes its container and places its children from a column count,
 * padding and spacing. The fixture's tests build a 600-unit container through MakeGrid, let
 * virtual time pass because the layout does not happen at once, and then compare rectangles. The
 * GridSize test needs no scene and calls the height and cell arithmetic directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigame/CustomGridLayout.h"
#include "minigame/KitRig.h"
#include "platform/engine/RectTransform.h"

namespace {

using ZellerCasualGameKit::CustomGridLayout;

class Grid : public TestSupport::RigTest<MinigameTests::KitRig> {
protected:
    // A 600-unit-wide container with `children` 50 x 50 boxes and the grid
    // set up by `configure`.
    CustomGridLayout& MakeGrid(int children, int columns, float padding, float spacing) {
        // The helpers below read the container stored here, so MakeGrid must run before them, and
        // a second call redirects them to the new container.
        container = &MakeBox(*canvas, "Content", 0, 0, 600, 300, false);
        for (int i = 0; i < children; ++i)
            MakeBox(*container, "Item" + std::to_string(i), 0, 0, 50, 50);
        // The container is inactive while the grid is added and configured, so the component does
        // not wake before its settings are in place.
        container->SetActive(false);
        auto* grid = container->AddComponent<CustomGridLayout>();
        grid->coloumns = columns;
        grid->padding = padding;
        grid->spacing = spacing;
        container->SetActive(true);
        return *grid;
    }

    Engine::RectTransform& ChildRect(std::size_t index) { return Rect(*container->Child(index)); }

    // A child's placed rectangle from the container's top-left, in canvas units.
    glm::vec4 PlacedFromTopLeft(std::size_t index) {
        const Engine::RectTransform& parent = Rect(*container);
        const Engine::RectTransform& child = ChildRect(index);
        // Screen rectangles carry the canvas scale; dividing it out lets tests compare with plain
        // padding and spacing values.
        const float scale = parent.canvasScale;
        return {(child.screenRect.x - parent.screenRect.x) / scale,
                (child.screenRect.y - parent.screenRect.y) / scale, child.screenRect.width / scale,
                child.screenRect.height / scale};
    }

    Engine::GameObject* container{nullptr};
};

TEST_F(Grid, SevenChildrenInThreeColumnsMakeThreeRowsOfSquareCells) {
    const float padding = 15;
    const float spacing = 12;
    MakeGrid(7, 3, padding, spacing);
    runtime.StepSeconds(0.25);

    const float cell = (600 - (2 * padding + 2 * spacing)) / 3; // 182
    // Seven children need three rows, the last holding one child: 30 + 24 + 546 = 600, in place of
    // the initial height of 300.
    EXPECT_FLOAT_EQ(Rect(*container).sizeDelta.y, 2 * padding + 2 * spacing + 3 * cell);
    for (std::size_t i = 0; i < 7; ++i) {
        const float column = static_cast<float>(i % 3);
        const float row = static_cast<float>(i / 3);
        // Children fill a row before starting the next. Child 5 has column 2 and row 1, so it sits
        // at x = 15 + 194 * 2 = 403 and y = 15 + 194 = 209.
        const glm::vec4 placed = PlacedFromTopLeft(i);
        EXPECT_NEAR(placed.x, padding + (cell + spacing) * column, 0.01f) << "child " << i;
        EXPECT_NEAR(placed.y, padding + (cell + spacing) * row, 0.01f) << "child " << i;
        EXPECT_NEAR(placed.z, cell, 0.01f) << "child " << i;
        EXPECT_NEAR(placed.w, cell, 0.01f) << "child " << i;
    }
}

TEST(GridSize, TheHeightCountsTheRowsTheChildrenFill) {
    struct Case {
        int children;
        int rows;
    };
    CustomGridLayout grid;
    grid.coloumns = 4;
    grid.padding = 10;
    grid.spacing = 5;
    // The counts sit on both sides of a row boundary: four children give 20 + 100 = 120, while a
    // fifth opens a second row and gives 20 + 5 + 200 = 225.
    for (const Case c : {Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{8, 2}, Case{9, 3}})
        EXPECT_FLOAT_EQ(grid.GridHeight(c.children, 100),
                        20 + 5 * static_cast<float>(c.rows - 1) + 100 * static_cast<float>(c.rows))
            << c.children;
    // Padding takes 20 and the three gaps 15, leaving 400 for four columns.
    EXPECT_FLOAT_EQ(grid.CellSize(435), 100);
}

TEST_F(Grid, NothingMovesForAWholeTenthOfASecond) {
    MakeGrid(3, 3, 0, 0);
    runtime.StepSeconds(0.05);
    EXPECT_EQ(ChildRect(0).sizeDelta, glm::vec2(50, 50));
    // Brings the total to 0.15 s, past the delay; with no padding or spacing each cell is 600 / 3
    // = 200.
    runtime.StepSeconds(0.1);
    EXPECT_EQ(ChildRect(0).sizeDelta, glm::vec2(200, 200));
}

TEST_F(Grid, InvalidSettingsAreLoggedAndLeaveTheChildrenAlone) {
    struct Case {
        int columns;
        float padding;
        float spacing;
        const char* line;
    };
    const Case cases[] = {
        {0, 10, 10, "Number of coloums in zero or invalid"},
        {-2, 10, 10, "Number of coloums in zero or invalid"},
        {3, 10, -1, "Invalid spacing/padding"},
        {3, -1, 10, "Invalid spacing/padding"},
    };
    for (const Case& c : cases) {
        // Neighbouring cases expect the same message, so the log is emptied to keep each count to
        // its own pass.
        log->Clear();
        MakeGrid(4, c.columns, c.padding, c.spacing);
        runtime.StepSeconds(0.25);
        EXPECT_EQ(log->Count(c.line), 1u) << c.line;
        EXPECT_EQ(log->Count(Engine::LogLevel::Error), 0u);
        EXPECT_EQ(ChildRect(0).sizeDelta, glm::vec2(50, 50));
        EXPECT_EQ(Rect(*container).sizeDelta.y, 300);
        // Each pass builds its own container, so the old one is destroyed and a frame is run
        // before the next begins.
        Engine::Destroy(*container);
        runtime.Step();
    }
}

} // namespace
