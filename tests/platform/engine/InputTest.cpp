/*
 * Feeds presses, text and touches into Input and checks how long each can be seen. Changes made
 * between steps are visible to components in the next frame; presses and text then vanish, while
 * held states and the pointer position stay until changed. The plain tests use key names or an
 * Input of their own and need no runtime.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Input.h"

namespace EngineTests {
namespace {

using Inputs = EngineFixture;

TEST(Input, KeyNamesRoundTrip) {
    for (const char* name : {"Escape", "Return", "Backspace", "Tab", "Space", "Delete", "Left",
                             "Right", "Up", "Down", "Home", "End"}) {
        SCOPED_TRACE(name);
        auto key = Engine::KeyFromName(name);
        EXPECT_NE(key, Engine::Key::Unknown);
        EXPECT_EQ(Engine::KeyName(key), name);
    }
    // Names are matched by exact case, so "escape" is not "Escape".
    EXPECT_EQ(Engine::KeyFromName("escape"), Engine::Key::Unknown);
    EXPECT_EQ(Engine::KeyFromName(""), Engine::Key::Unknown);
}

// What components see during the frame a press happened in, and after.
TEST_F(Inputs, DownAndUpHoldForOneFrameAndHeldStatesLast) {
    auto& probe = MakeProbe("A");
    bool down = false, held = false, keyDown = false, keyHeld = false;
    std::string text;
    // Input is read inside Update, as a component would, and copied to locals, because the
    // one-frame states are already cleared when Step returns.
    probe.onUpdate = [&](Probe& self) {
        auto& input = self.GetRuntime().GetInput();
        down = input.GetMouseButtonDown(0);
        held = input.GetMouseButton(0);
        keyDown = input.GetKeyDown(Engine::Key::Return);
        keyHeld = input.GetKey(Engine::Key::Return);
        text = input.InputString();
    };
    runtime.Step();

    auto& input = runtime.GetInput();
    input.SetPointerPosition({10.0f, 20.0f});
    input.PressButton(0);
    input.PressKey(Engine::Key::Return);
    input.AddText("hé");
    runtime.Step();
    EXPECT_TRUE(down);
    EXPECT_TRUE(held);
    EXPECT_TRUE(keyDown);
    EXPECT_TRUE(keyHeld);
    EXPECT_EQ(text, "hé");

    // Nothing new is fed in before this step, so the down states and the text drop out, while the
    // button and key still count as held.
    runtime.Step();
    EXPECT_FALSE(down);
    EXPECT_TRUE(held);
    EXPECT_FALSE(keyDown);
    EXPECT_TRUE(keyHeld);
    EXPECT_EQ(text, "");
    EXPECT_EQ(input.PointerPosition(), glm::vec2(10.0f, 20.0f));

    input.ReleaseButton(0);
    input.ReleaseKey(Engine::Key::Return);
    runtime.Step();
    EXPECT_FALSE(held);
    EXPECT_FALSE(keyHeld);
    EXPECT_FALSE(input.GetMouseButtonUp(0)); // cleared at the end of that frame
}

TEST(Input, IgnoresButtonsOutOfRangeAndEndsTouchesAfterOneFrame) {
    Engine::Input input;
    // Valid buttons run from 0 to ButtonCount - 1. These two lie just outside at either end, and
    // both pressing and asking must leave the state untouched.
    input.PressButton(-1);
    input.PressButton(Engine::Input::ButtonCount);
    EXPECT_FALSE(input.GetMouseButton(-1));
    EXPECT_FALSE(input.GetMouseButtonDown(Engine::Input::ButtonCount));

    input.SetTouches({{1, {5.0f, 5.0f}, Engine::TouchPhase::Began},
                      {2, {6.0f, 6.0f}, Engine::TouchPhase::Ended}});
    EXPECT_EQ(input.TouchCount(), 2);
    // Starting a frame drops touch 2, which had ended, and turns touch 1 from Began to Stationary,
    // since no movement was reported for it.
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].fingerId, 1);
    EXPECT_EQ(input.Touches()[0].phase, Engine::TouchPhase::Stationary);
}

} // namespace
} // namespace EngineTests
