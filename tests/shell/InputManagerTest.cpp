/*
 * Feeds a made-up input state to the pointer tracker and records what its click and movement
 * callbacks receive. The tracker compares each update with the one before, so the tests call
 * Update after every change of the input.
 */
#include "shell/InputManager.h"

#include <gtest/gtest.h>

#include "platform/engine/Input.h"

namespace {

using Vantor::Framework::InputManager;

// The button to press, and how many left and right clicks its release should give.
struct ReleaseCase {
    int button;
    int left;
    int right;
};

class InputManagerRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(InputManagerRelease, ReleasedButtonCallsOnlyItsOwnHandler) {
    Engine::Input input;
    InputManager tracker({0, 0});
    int left = 0, right = 0;
    // No test position is negative, so this start value shows whether a handler has run.
    glm::vec2 at{-1, -1};
    tracker.OnLeftClick.Add([&](glm::vec2 p) {
        ++left;
        at = p;
    });
    tracker.OnRightClick.Add([&](glm::vec2 p) {
        ++right;
        at = p;
    });
    input.SetPointerPosition({30, 40});
    input.PressButton(GetParam().button);
    tracker.Update(input); // a press alone is no click
    // A new frame begins here, so that press and release fall into different frames.
    input.BeginFrame();
    input.ReleaseButton(GetParam().button);
    tracker.Update(input);
    EXPECT_EQ(left, GetParam().left);
    EXPECT_EQ(right, GetParam().right);
    if (GetParam().left + GetParam().right > 0) {
        EXPECT_EQ(at, glm::vec2(30, 40));
    }
}

// Button 0 is the left one and button 1 the right one; button 2 must call neither handler.
INSTANTIATE_TEST_SUITE_P(Buttons, InputManagerRelease,
                         ::testing::Values(ReleaseCase{0, 1, 0}, ReleaseCase{1, 0, 1},
                                           ReleaseCase{2, 0, 0}));

TEST(InputManager, ReportsPositionAndItsChangeSinceThePreviousFrame) {
    Engine::Input input;
    input.SetPointerPosition({10, 10});
    InputManager tracker(input.PointerPosition());
    std::vector<std::pair<glm::vec2, glm::vec2>> moves;
    tracker.OnPositionChange.Add([&](glm::vec2 p, glm::vec2 d) { moves.emplace_back(p, d); });
    tracker.Update(input);
    input.SetPointerPosition({25, 5});
    tracker.Update(input);
    ASSERT_EQ(moves.size(), 2u);
    // The tracker was created at the same position, so its first update reports no change. The
    // second gives (25, 5) minus (10, 10), which is (15, -5).
    EXPECT_EQ(moves[0].second, glm::vec2(0, 0));
    EXPECT_EQ(moves[1].first, glm::vec2(25, 5));
    EXPECT_EQ(moves[1].second, glm::vec2(15, -5));
    EXPECT_EQ(tracker.prevMousePosition, glm::vec2(25, 5));
}

} // namespace
