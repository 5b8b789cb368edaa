/*
 * Steps a block with the engine's clock and checks its swing between two points, frame by frame.
 * Setting the points also chooses the first one as the target, and reaching a target turns the
 * block towards the other. Enabling decides whether it moves at all.
 */
#include <gtest/gtest.h>

#include "minigame/BlockScript.h"
#include "platform/engine/Transform.h"
#include "support/RuntimeRig.h"

namespace {

class Blocks : public TestSupport::RigTest<TestSupport::RuntimeRig> {};

TEST_F(Blocks, ABlockSwingsBetweenItsPointsAtItsSpeed) {
    auto& mover = Make<BlockScript>("Block");
    mover.GetTransform().localPosition = {-4, 1, 0};
    mover.setPositions({2, 1, 0}, {-2, 1, 0});
    EXPECT_EQ(mover.target, glm::vec3(2, 1, 0));
    mover.speed = 3.0f;
    runtime.Step();
    EXPECT_NEAR(mover.GetTransform().localPosition.x, -4.0f + 3.0f / 60.0f, 1e-5f);
    float furthest = -10.0f;
    // Out to point A (6 units, 2 s), back towards B.
    for (int i = 0; i < 150; ++i) {
        // 150 frames are 2.5 s: about two to reach the point and half a second on the way back.
        runtime.Step();
        furthest = std::max(furthest, mover.GetTransform().localPosition.x);
    }
    // One frame moves the block 0.05, so the tolerance covers a turn made slightly before the
    // point.
    EXPECT_NEAR(furthest, 2.0f, 0.1f);
    EXPECT_EQ(mover.target, glm::vec3(-2, 1, 0));
    EXPECT_LT(mover.GetTransform().localPosition.x, 2.0f);
    // Never beyond either point once between them.
    for (int i = 0; i < 600; ++i) {
        runtime.Step();
        EXPECT_LE(std::abs(mover.GetTransform().localPosition.x), 2.0f + 1e-5f);
    }
}

TEST_F(Blocks, ADisabledBlockStaysPut) {
    auto& mover = Make<BlockScript>("Block");
    mover.setPositions({2, 0, 0}, {-2, 0, 0});
    // A speed is set so that being disabled is the one thing holding the block still.
    mover.speed = 5.0f;
    mover.SetEnabled(false);
    runtime.StepFrames(30);
    EXPECT_EQ(mover.GetTransform().localPosition, glm::vec3(0));
}

} // namespace
