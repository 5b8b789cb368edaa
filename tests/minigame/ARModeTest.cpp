/*
 * Runs the stacking game's AR mode against a simulated AR session whose plane the tests move,
 * raise or remove. The session is put in before the scene is built, a few frames pass until the
 * device's answer has been handled, and then the mode is switched on. From there one frame step
 * places the stack where the view centre meets the plane, until a started game freezes it. The
 * later tests drop blocks and follow the stack's glide, the effects and the cut pieces. Expected
 * positions are worked out by hand from the AR camera's place and its 45 degree tilt.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "minigame/GameRig.h"

namespace {

using MinigameTests::GameRig;
using MinigameTests::GameScene;
using Platform::SimulatedAr;

constexpr float Near = 1e-3f;

class ARMode : public TestSupport::RigTest<GameRig> {
protected:
    // A device with a 4 x 4 plane at y = 0 under the AR camera's view centre.
    void BuildOnPlane(GameScene scene = {}) {
        // The three values are the plane's centre, its size and its height. The reference is kept
        // so that a test can change the plane while the scene runs.
        session = &UseAr(SimulatedAr::WithPlane({{0, 0}, {4, 4}, 0.0f}));
        Build(scene);
        runtime.StepFrames(3); // the availability answer and SetupAR
    }
    void SwitchOn() {
        mode->SwitchGameMode();
        runtime.Step(); // one placement step
    }
    glm::vec3 StackAt() const { return stack->GetTransform().Position(); }

    // Not owned, and null in the tests that set up no plane of their own.
    SimulatedAr* session{nullptr};
};

TEST_F(ARMode, ADeviceNotCapableOfARLeavesTheModeOff) {
    UseAr(SimulatedAr::Unsupported());
    Build();
    runtime.StepFrames(3);
    EXPECT_TRUE(log->Contains("AR is unsupported on this device."));
    // Not contained in the message above, because the search includes the words before
    // "supported".
    EXPECT_FALSE(log->Contains("AR is supported on this device."));
    EXPECT_TRUE(mode->ARAssets.empty());
    EXPECT_EQ(runtime.GetTime().TargetFrameRate(), 300);
    EXPECT_FALSE(arButton->ActiveSelf());
}

TEST_F(ARMode, WithoutASessionTheDeviceCountsAsNotCapable) {
    Build();
    runtime.StepFrames(2);
    EXPECT_TRUE(log->Contains("AR is unsupported on this device."));
    EXPECT_TRUE(mode->ARAssets.empty());
}

TEST_F(ARMode, ACapableDeviceSetsUpTheARAssetsAndTheFrameRate) {
    // The plane is left at its defaults, as the device's capability is what counts here and not a
    // hit.
    session = &UseAr(SimulatedAr::WithPlane({}));
    Build();
    EXPECT_EQ(runtime.GetTime().TargetFrameRate(), 300);
    EXPECT_TRUE(mode->ARAssets.empty()); // the answer comes a frame later
    runtime.StepFrames(3);
    EXPECT_TRUE(log->Contains("AR is supported on this device."));
    // The order is checked too: the root first, then the mask plane, then the sign for a missing
    // surface.
    ASSERT_EQ(mode->ARAssets.size(), 3u);
    EXPECT_EQ(mode->ARAssets[0].Get(), arRoot);
    EXPECT_EQ(mode->ARAssets[1].Get(), maskPlane);
    EXPECT_EQ(mode->ARAssets[2].Get(), surfaceNotFound);
    // Setting up AR lowers the target from 300 to 60 frames, even though the mode itself is still
    // off.
    EXPECT_EQ(runtime.GetTime().TargetFrameRate(), 60);
    EXPECT_FALSE(maskPlane->ActiveSelf());
    EXPECT_FALSE(surfaceNotFound->ActiveSelf());
    EXPECT_TRUE(arButton->ActiveSelf());
}

TEST_F(ARMode, SwitchingShowsOneSetOfAssetsScalesTheTowerAndTurnsShadowsOn) {
    BuildOnPlane();
    mode->SwitchGameMode();
    EXPECT_TRUE(mode->isARModeOn);
    EXPECT_TRUE(arRoot->ActiveSelf());
    EXPECT_FALSE(nonArBackdrop->ActiveSelf());
    // No frame is stepped after the switch, so the scale, the camera's height step and the shadows
    // must change within the call. A block height of 1 at scale 0.3 gives the step of 0.3.
    EXPECT_EQ(stack->GetTransform().localScale, glm::vec3(0.3f));
    EXPECT_FLOAT_EQ(cameraController->heightDelta, 0.3f);
    EXPECT_EQ(light->shadows, Engine::LightShadows::Soft);

    mode->SwitchGameMode();
    EXPECT_FALSE(mode->isARModeOn);
    EXPECT_FALSE(arRoot->ActiveSelf());
    EXPECT_FALSE(maskPlane->ActiveSelf());
    EXPECT_TRUE(nonArBackdrop->ActiveSelf());
    EXPECT_TRUE(stack->ActiveSelf());
    EXPECT_EQ(stack->GetTransform().localScale, glm::vec3(1.0f));
    // Leaving AR returns the stack to its fixed place, wherever the plane had put it.
    EXPECT_NEAR(glm::distance(StackAt(), glm::vec3(5, -0.5f, 0)), 0.0f, Near);
    // A w of 1 or -1 both mean no rotation, since a quaternion and its negative describe the same
    // turn.
    EXPECT_NEAR(std::abs(stack->GetTransform().Rotation().w), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(cameraController->heightDelta, 1.0f);
    EXPECT_FLOAT_EQ(controller->yOffset, 1.0f);
    EXPECT_EQ(light->shadows, Engine::LightShadows::None);
}

TEST_F(ARMode, TheTowerStandsOnTheSurfaceUnderTheViewCentreFacingTheCamera) {
    BuildOnPlane();
    SwitchOn();
    // The AR camera at (0, 1.5, -1.5) looks 45 degrees down at the origin.
    EXPECT_NEAR(glm::distance(StackAt(), glm::vec3(0)), 0.0f, Near);
    EXPECT_NEAR(glm::distance(maskPlane->GetTransform().Position(), glm::vec3(0)), 0.0f, Near);
    EXPECT_TRUE(stack->ActiveSelf());
    EXPECT_TRUE(startGraphic->ActiveSelf());
    EXPECT_FALSE(surfaceNotFound->ActiveSelf());
    // Facing the camera (towards -z), turned by -45 degrees: its +z points
    // along (sin 135, 0, cos 135).
    const glm::vec3 facing = stack->GetTransform().Rotation() * glm::vec3(0, 0, 1);
    // About 0.707 in x and -0.707 in z: the half turn towards the camera less 45 degrees.
    EXPECT_NEAR(facing.x, std::sin(glm::radians(135.0f)), Near);
    EXPECT_NEAR(facing.z, std::cos(glm::radians(135.0f)), Near);

    // The surface rises: the tower follows the hit.
    session->SetPlane({{0, 0}, {4, 4}, 0.5f});
    runtime.Step();
    // The ray now falls 1.0 instead of 1.5 and so travels 1.0 forward from z = -1.5, which gives z
    // = -0.5.
    EXPECT_NEAR(glm::distance(StackAt(), glm::vec3(0, 0.5f, -0.5f)), 0.0f, Near);
}

TEST_F(ARMode, SmallTurnsAreEasedAndLargeOnesTakenAtOnce) {
    BuildOnPlane();
    SwitchOn();
    // The camera and the plane stay as they are, so this is the rotation that later frames steer
    // back to.
    const glm::quat facing = stack->GetTransform().Rotation();
    // 10 degrees off: eased by the frame's duration x 10.
    const glm::quat off = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0)) * facing;
    stack->GetTransform().SetRotation(off);
    runtime.Step();
    const float left = ARGameManager::AngleDegrees(stack->GetTransform().Rotation(), facing);
    // One frame takes away 10/60 of the angle, which leaves about 8.33 of the 10 degrees.
    EXPECT_NEAR(left, 10.0f * (1.0f - 10.0f / 60.0f), 0.05f);
    // 30 degrees off: straight back.
    stack->GetTransform().SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) *
                                      facing);
    runtime.Step();
    // A single frame suffices here. The limit between easing and jumping lies somewhere from 10 to
    // 30 degrees; these two cases do not pin it down.
    EXPECT_NEAR(ARGameManager::AngleDegrees(stack->GetTransform().Rotation(), facing), 0.0f, 0.05f);
}

TEST_F(ARMode, NoHitOrAPlaneSeenFromBelowIsNoSurfaceAndTheStartWaits) {
    BuildOnPlane();
    SwitchOn();
    // Look up at a plane above the camera: a hit on its back.
    arCamera->GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(-45, 0, 0)));
    session->SetPlane({{0, 0}, {10, 10}, 3.0f});
    // Makes sure that the session does report a hit, so the stack disappears because the mode
    // turns the plane's back down and not for want of a hit.
    ASSERT_EQ(session->HitTest({0.5f, 0.5f}, *arCamera).size(), 1u);
    runtime.Step();
    EXPECT_FALSE(stack->ActiveSelf());
    EXPECT_TRUE(surfaceNotFound->ActiveSelf());
    EXPECT_FALSE(startGraphic->ActiveSelf());
    int starts = 0;
    game->GameStarted.Add([&starts] { ++starts; });
    mode->StartGame();
    EXPECT_EQ(starts, 0);
    // A refused start leaves the mode enabled, so it goes on looking for a surface.
    EXPECT_TRUE(mode->Enabled());

    // No plane at all: the same.
    arCamera->GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(45, 0, 0)));
    session->RemovePlane();
    runtime.Step();
    EXPECT_FALSE(stack->ActiveSelf());
    // The plane found again: the game can start.
    session->SetPlane({{0, 0}, {4, 4}, 0.0f});
    runtime.Step();
    EXPECT_TRUE(stack->ActiveSelf());
    mode->StartGame();
    // The total is 1 because the refused start above raised no event.
    EXPECT_EQ(starts, 1);
}

TEST_F(ARMode, ThePlacementFreezesOnceAGameStartsUntilTheNextInitialisation) {
    BuildOnPlane();
    SwitchOn();
    StartPlaying();
    EXPECT_FALSE(mode->Enabled());
    // Raised while the game runs: the stack must stay at height 0 and take up the 0.5 after the
    // next initialisation.
    session->SetPlane({{0, 0}, {4, 4}, 0.5f});
    runtime.StepFrames(5);
    EXPECT_NEAR(StackAt().y, 0.0f, Near);
    // A drop this far off misses the stack and ends the game.
    DropAt(10.0f);
    runtime.StepSeconds(3.0);
    game->InitGame();
    EXPECT_TRUE(mode->Enabled());
    runtime.Step();
    EXPECT_NEAR(StackAt().y, 0.5f, Near);
}

TEST_F(ARMode, ABlockInARIsDrawnAfterTheOpaqueMeshesAndItsEffectIsSmall) {
    BuildOnPlane();
    SwitchOn();
    StartPlaying();
    EXPECT_TRUE(controller->isARModeOn);
    // The block that stands in the scene from the start and the one spawned for play must both be
    // given the later queue.
    EXPECT_EQ(MaterialOf(*startBlock)->renderQueue, 3000);
    EXPECT_EQ(MaterialOf(Moving())->renderQueue, 3000);
    DropAt(0.0f);
    auto effects = ActivePooled(2);
    ASSERT_EQ(effects.size(), 1u);
    // The effect's scale of 3 is multiplied by 0.09, which makes 0.27.
    EXPECT_NEAR(effects[0]->GetTransform().localScale.x, 3.0f * 0.09f, 1e-6f);
}

TEST_F(ARMode, TheStackSinksPastTheCutOffAndGlidesBackAfterAMiss) {
    BuildOnPlane({.effects = 20, .heightCutOffInBlockCount = 3});
    SwitchOn();
    StartPlaying();
    const glm::vec3 start = StackAt();
    EXPECT_EQ(controller->stackStartPos, start);
    for (int i = 0; i < 2; ++i)
        DropAt(0.0f); // three blocks spawned: still idle
    runtime.StepSeconds(1.0);
    EXPECT_NEAR(StackAt().y, start.y, 1e-5f);
    for (int i = 0; i < 3; ++i)
        DropAt(0.0f); // blocks 4 to 6: one block height (0.09 in the world) lower each
    // One block spawned at the start and one after each of the five drops.
    EXPECT_EQ(controller->blockCount, 6);
    runtime.StepSeconds(2.0);
    // Each spawn aims below where the stack then stood; all came at once here.
    EXPECT_NEAR(StackAt().y, start.y - 0.09f, 1e-3f);
    DropAt(0.0f);
    runtime.StepSeconds(2.0);
    // The stack had settled at 0.09 below its start, so this spawn aims a further 0.09 down.
    EXPECT_NEAR(StackAt().y, start.y - 0.18f, 1e-3f);

    DropAt(10.0f); // the miss: back up at the slower rate
    EXPECT_EQ(controller->stackTargetPos, start);
    EXPECT_FLOAT_EQ(controller->stackMoveSpeed, 2.5f);
    runtime.Step();
    const float firstStep = StackAt().y - (start.y - 0.18f);
    // The first frame covers 2.5/60 of the 0.18 left, about 0.0075. Later frames cover the same
    // share of an ever smaller rest, hence the long wait that follows.
    EXPECT_NEAR(firstStep, 0.18f * 2.5f / 60.0f, 1e-4f);
    runtime.StepSeconds(6.0);
    EXPECT_NEAR(StackAt().y, start.y, 1e-4f);
}

TEST_F(ARMode, PreparingAGameStopsTheGlideWhereTheStackIs) {
    BuildOnPlane({.effects = 20, .heightCutOffInBlockCount = 1});
    // With the cut-off at one block the four drops are sure to sink the stack, so there is a way
    // back to interrupt.
    SwitchOn();
    StartPlaying();
    for (int i = 0; i < 4; ++i)
        DropAt(0.0f);
    runtime.StepSeconds(3.0);
    DropAt(10.0f);
    runtime.StepFrames(3); // gliding back
    game->InitGame();
    EXPECT_EQ(controller->blockCount, 0);
    mode->SetEnabled(false); // keep the surface step from moving it
    const glm::vec3 held = StackAt();
    runtime.StepSeconds(1.0);
    // Compared exactly, so that even the smallest remaining movement fails.
    EXPECT_EQ(StackAt(), held);
}

TEST_F(ARMode, CutPiecesLeaveTheStackAfterTwoSecondsAndStay) {
    BuildOnPlane();
    SwitchOn();
    StartPlaying();
    // Off by one unit: the block still lands, and the part that overhangs is cut away.
    DropAt(1.0f);
    auto pieces = ActivePooled(1);
    ASSERT_EQ(pieces.size(), 1u);
    Engine::GameObject& piece = *pieces.front();
    EXPECT_EQ(piece.Parent(), stack);
    EXPECT_FALSE(piece.GetComponent<Engine::Rigidbody>()->IsKinematic());
    // Just past two seconds, with a few frames to spare for the timer.
    runtime.StepSeconds(2.05);
    EXPECT_EQ(piece.Parent(), nullptr);
    runtime.StepSeconds(5.0);
    EXPECT_TRUE(piece.ActiveSelf()); // no disable timer in AR mode
    EXPECT_FALSE(piece.GetComponent<Engine::Rigidbody>()->IsKinematic());
}

} // namespace
