/*
 * Plays short games and watches the camera: it rises with the placed blocks and, after a miss,
 * widens its view according to the score. Preparing a new game puts both back, even in the middle
 * of a zoom.
 */
#include <gtest/gtest.h>

#include "minigame/GameRig.h"

namespace {

using MinigameTests::GameRig;

class CameraRig : public TestSupport::RigTest<GameRig> {
protected:
    // Plays `placements` perfects and misses; the zoom-out starts.
    void Score(int placements) {
        StartPlaying();
        for (int i = 0; i < placements; ++i)
            DropAt(0.0f);
        DropAt(10.0f);
    }
    float Size() const { return camera->orthographicSize; }
};

TEST_F(CameraRig, EachPlacementLiftsTheTargetOneBlockAndTheCameraFollows) {
    Build();
    const glm::vec3 start = camera->GetTransform().Position();
    EXPECT_EQ(cameraController->startPos, start);
    EXPECT_FLOAT_EQ(cameraController->heightDelta, 1.0f); // the start block's height
    StartPlaying();
    DropAt(0.0f);
    DropAt(0.5f);
    // Two placements, one exact and one half a unit off, lift the target by one block height each.
    EXPECT_EQ(cameraController->targetPos, start + glm::vec3(0, 2, 0));
    runtime.StepFrames(1);
    const float afterOne = camera->GetTransform().Position().y;
    EXPECT_GT(afterOne, start.y);
    EXPECT_LT(afterOne, start.y + 2.0f);
    runtime.StepSeconds(6.0);
    EXPECT_NEAR(camera->GetTransform().Position().y, start.y + 2.0f, 1e-3f);
}

TEST_F(CameraRig, TheZoomOutStopsWithinATolerancePointThreeOfItsTarget) {
    Build();   // factor 0.5, bounds 6 to 12, default 5
    Score(20); // 0.5 x 20 = 10
    runtime.StepSeconds(10.0);
    // The approach slows down near its target, so the routine ends within 0.3 of it and the size
    // stays just below 10.
    EXPECT_GE(Size(), 10.0f - 0.3f);
    EXPECT_LT(Size(), 10.0f);
    const float settled = Size();
    runtime.StepSeconds(2.0);
    EXPECT_EQ(Size(), settled); // the routine has ended
}

TEST_F(CameraRig, AScoreOfZeroStillWidensToTheMinimumAndALargeOneStopsAtTheMaximum) {
    Build();
    // A score of 0 asks for size 0, which is raised to the minimum of 6.
    Score(0);
    runtime.StepSeconds(10.0);
    EXPECT_GE(Size(), 6.0f - 0.3f);
    EXPECT_LT(Size(), 6.0f);

    game->InitGame();
    EXPECT_EQ(Size(), 5.0f);
    Score(30); // 15, clamped to 12
    runtime.StepSeconds(20.0);
    EXPECT_GE(Size(), 12.0f - 0.3f);
    EXPECT_LT(Size(), 12.0f);
}

TEST_F(CameraRig, TheRoutineOnlyZoomsOut) {
    Build();
    camera->orthographicSize = 9.0f;
    // 0.5 x 4 = 2 is raised to 6, still less than the present 9, so the size must not change.
    Score(4); // target 6: below the current size
    runtime.StepSeconds(3.0);
    EXPECT_EQ(Size(), 9.0f);
}

TEST_F(CameraRig, PreparingAGameDuringTheZoomStopsItAndRestoresTheView) {
    Build();
    Score(20);
    runtime.StepFrames(10);
    EXPECT_GT(Size(), 5.0f);
    EXPECT_LT(Size(), 9.0f);
    game->InitGame();
    EXPECT_EQ(Size(), 5.0f);
    EXPECT_EQ(camera->GetTransform().Position(), cameraController->startPos);
    EXPECT_EQ(cameraController->targetPos, cameraController->startPos);
    runtime.StepSeconds(2.0);
    // A zoom still running would have widened the view again during these two seconds.
    EXPECT_EQ(Size(), 5.0f);
}

} // namespace
