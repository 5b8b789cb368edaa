/*
 * Feeds hand-made SDL events to the input pump and checks the engine input they produce, with no
 * window involved. The Frame helper plays one app frame: it begins the frame on input and pump,
 * then offers each event to Defers before Handle. Pump and input both live as long as the test, so
 * held buttons, keys and finger ids carry over from one Frame call to the next. That is why most
 * tests are a sequence of frames whose order matters.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/sdl/SdlInputPump.h"

using Engine::Key;
using Engine::TouchPhase;
using Platform::SdlInputPump;

namespace {

// Positions are in window points, not pixels. Passing SDL_TOUCH_MOUSEID as which marks the event
// as one SDL made up from a finger.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// Finger positions are fractions of the window from 0 to 1, unlike the mouse's points. The touch
// device is the same throughout, so fingers differ by id alone.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// SDL reports auto-repeat as further key-down events with repeat set and no key-up between them.
SDL_Event KeyEvent(bool down, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

class SdlInputPumpTest : public ::testing::Test {
protected:
    // The first pair is pixels per point, used for the mouse; the second is the size in pixels,
    // used for fingers.
    SdlInputPumpTest() { pump.SetScreen({2.0f, 2.0f}, {1080.0f, 1920.0f}); }

    // Handles the events as one frame's batch, the way the app does: a deferred
    // event ends the batch and is returned for the next frame.
    std::vector<SDL_Event> Frame(std::vector<SDL_Event> events) {
        // Both begin before the first event is handled, so edges, wheel steps and typed text of
        // the previous frame are gone and what the checks see comes from this batch.
        input.BeginFrame();
        pump.BeginFrame();
        for (std::size_t i = 0; i < events.size(); ++i) {
            // The rest starts with the deferred event itself, and later events stay behind it even
            // if they could be handled now; otherwise they would overtake it.
            if (pump.Defers(events[i]))
                return {events.begin() + static_cast<std::ptrdiff_t>(i), events.end()};
            pump.Handle(events[i], input);
        }
        return {};
    }

    // Gives null when no touch has the id. Look the touch up again after each Frame, since the
    // list changes between frames.
    const Engine::Touch* TouchWithId(int id) const {
        for (const Engine::Touch& t : input.Touches())
            if (t.fingerId == id)
                return &t;
        return nullptr;
    }

    SdlInputPump pump;
    Engine::Input input;
};

TEST_F(SdlInputPumpTest, MouseIsThePointerInPixelsAndTouchZeroWhileHeld) {
    Frame({MouseButton(true, 100, 200)});
    EXPECT_EQ(input.PointerPosition(), glm::vec2(200, 400)); // 2 pixels per point
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);

    Frame({MouseMotion(110, 200)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(input.Touches()[0].position, glm::vec2(220, 400));

    // The touch stays in the list for the frame of its release so that Ended can be seen; the next
    // frame no longer has it.
    Frame({MouseButton(false, 110, 200)});
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);

    Frame({MouseMotion(5, 5)});
    EXPECT_EQ(input.TouchCount(), 0); // hovering is no touch
    EXPECT_EQ(input.PointerPosition(), glm::vec2(10, 10));
}

TEST_F(SdlInputPumpTest, AReleaseInTheSameBatchWaitsForTheNextFrame) {
    // The release at index 1 is deferred because its press is in the same batch. The key event
    // after it waits too, hence two events left over.
    std::vector<SDL_Event> rest =
        Frame({MouseButton(true, 10, 10), MouseButton(false, 10, 10), KeyEvent(true, SDLK_a)});
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);
    ASSERT_EQ(rest.size(), 2u);

    // With the press now in an earlier frame, the same release is no longer deferred and the whole
    // batch goes through.
    EXPECT_TRUE(Frame(rest).empty());
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetMouseButton(0));
}

TEST_F(SdlInputPumpTest, TouchMadeUpFromAFingerAddsNoSecondTouch) {
    // Both events describe the same spot: 0.5 * 1080 and 270 * 2 give 540, 0.25 * 1920 and 240 * 2
    // give 480. The mouse event may move the pointer and press the button, but the touch comes
    // from the finger.
    Frame({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f),
           MouseButton(true, 270, 240, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].position, glm::vec2(540, 480)); // normalised * pixels
    EXPECT_TRUE(input.GetMouseButton(0)); // the pointer still follows the finger
}

TEST_F(SdlInputPumpTest, FingersTakeTheLowestFreeIdsAndKeepThem) {
    Frame({Finger(SDL_FINGERDOWN, 100, 0.1f, 0.1f), Finger(SDL_FINGERDOWN, 200, 0.9f, 0.9f)});
    ASSERT_NE(TouchWithId(0), nullptr);
    ASSERT_NE(TouchWithId(1), nullptr);

    // Finger 200 must keep id 1 although the lower id is being given up; code following a touch by
    // id would otherwise jump to another finger.
    Frame({Finger(SDL_FINGERUP, 100, 0.1f, 0.1f), Finger(SDL_FINGERMOTION, 200, 0.8f, 0.9f)});
    EXPECT_EQ(TouchWithId(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(TouchWithId(1)->phase, TouchPhase::Moved);

    Frame({Finger(SDL_FINGERDOWN, 300, 0.5f, 0.5f)});
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(TouchWithId(0)->phase, TouchPhase::Began); // id 0 is free again
    EXPECT_EQ(TouchWithId(1)->phase, TouchPhase::Stationary);
    EXPECT_EQ(pump.ActiveFingers(), 2);
}

TEST_F(SdlInputPumpTest, AFingerEndingAndANewOneBeginningInOneFrameGetDifferentIds) {
    Frame({Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f)});
    // The ended touch still occupies id 0 in this frame, so the new finger gets 1. Reusing 0 at
    // once would put two touches with the same id in one list.
    Frame({Finger(SDL_FINGERUP, 1, 0.1f, 0.1f), Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f)});
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(TouchWithId(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(TouchWithId(1)->phase, TouchPhase::Began);
}

TEST_F(SdlInputPumpTest, UnknownFingersAndRepeatedDownsAreIgnored) {
    Frame({Finger(SDL_FINGERMOTION, 9, 0.1f, 0.1f), Finger(SDL_FINGERUP, 9, 0.1f, 0.1f)});
    EXPECT_EQ(input.TouchCount(), 0);
    // The second down for finger 4 arrives without an up between, and must not open another touch.
    Frame({Finger(SDL_FINGERDOWN, 4, 0.1f, 0.1f), Finger(SDL_FINGERDOWN, 4, 0.2f, 0.1f)});
    EXPECT_EQ(input.TouchCount(), 1);
}

struct KeyCase {
    const char* name;
    SDL_Keycode code;
    Key key;

    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// Joins the pump fixture with the parameter interface, so the key cases can use Frame and GetParam
// together.
class SdlKeyTest : public SdlInputPumpTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SdlKeyTest, MapsToTheEngineKey) {
    Frame({KeyEvent(true, GetParam().code)});
    EXPECT_TRUE(input.GetKeyDown(GetParam().key));
    Frame({KeyEvent(false, GetParam().code)});
    EXPECT_TRUE(input.GetKeyUp(GetParam().key));
    EXPECT_FALSE(input.GetKey(GetParam().key));
}

// Several SDL codes share one engine key: the Android back button acts as Escape, keypad Enter as
// Return, and the right shift as plain Shift.
INSTANTIATE_TEST_SUITE_P(Keys, SdlKeyTest,
                         ::testing::Values(KeyCase{"Escape", SDLK_ESCAPE, Key::Escape},
                                           KeyCase{"AndroidBack", SDLK_AC_BACK, Key::Escape},
                                           KeyCase{"Return", SDLK_RETURN, Key::Return},
                                           KeyCase{"KeypadEnter", SDLK_KP_ENTER, Key::Return},
                                           KeyCase{"Backspace", SDLK_BACKSPACE, Key::Backspace},
                                           KeyCase{"Delete", SDLK_DELETE, Key::Delete},
                                           KeyCase{"Left", SDLK_LEFT, Key::Left},
                                           KeyCase{"Home", SDLK_HOME, Key::Home},
                                           KeyCase{"Tab", SDLK_TAB, Key::Tab},
                                           KeyCase{"RightShift", SDLK_RSHIFT, Key::Shift}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SdlInputPumpTest, AutoRepeatRepeatsEditingKeysButNotTheBackKey) {
    Frame({KeyEvent(true, SDLK_BACKSPACE), KeyEvent(true, SDLK_ESCAPE)});
    // Backspace reports a new down on each repeat so that holding it keeps deleting. Escape stays
    // held without a new down, so holding it does not go back several times.
    Frame({KeyEvent(true, SDLK_BACKSPACE, true), KeyEvent(true, SDLK_ESCAPE, true)});
    EXPECT_TRUE(input.GetKeyDown(Key::Backspace));
    EXPECT_FALSE(input.GetKeyDown(Key::Escape));
    EXPECT_TRUE(input.GetKey(Key::Escape));
}

TEST_F(SdlInputPumpTest, TextInputAndInputMethodComposition) {
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    // SDL_strlcpy cuts the text to the event's fixed array and ends it with a zero byte.
    SDL_strlcpy(editing.edit.text, "καλη", sizeof editing.edit.text);
    Frame({editing});
    EXPECT_EQ(input.CompositionString(), "καλη");
    EXPECT_EQ(input.InputString(), "");

    Frame({});
    EXPECT_EQ(input.CompositionString(), "καλη"); // held until the input method commits

    SDL_Event committed{};
    committed.type = SDL_TEXTINPUT;
    SDL_strlcpy(committed.text.text, "καλή", sizeof committed.text.text);
    SDL_Event more = committed;
    SDL_strlcpy(more.text.text, "!", sizeof more.text.text);
    // Two commits in one frame are joined in order, and committing clears the composition that the
    // earlier frames kept.
    Frame({committed, more});
    EXPECT_EQ(input.InputString(), "καλή!");
    EXPECT_EQ(input.CompositionString(), "");
}

TEST_F(SdlInputPumpTest, WheelStepsAddUpPerFrameAndFlippedWheelsAreTurnedBack) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_Event flipped = wheel;
    flipped.wheel.y = 2;
    // A flipped wheel reports its steps with the opposite sign, so 2 has to arrive as -2.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Frame({wheel, wheel});
    EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0, 2));
    Frame({flipped});
    EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0, -2));
    Frame({});
    EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0, 0));
}

TEST_F(SdlInputPumpTest, LosingTheWindowLetsGoOfEverythingHeld) {
    // The mouse event here is a real one, not made from the finger, so mouse and finger each hold
    // a touch; that makes the two cancelled touches below.
    Frame({MouseButton(true, 10, 10), KeyEvent(true, SDLK_LSHIFT),
           Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f)});
    // An empty frame clears the down edges, so the release acts on things merely held.
    Frame({});
    // Called after the frame has begun, so the button's up edge and the cancelled touches appear
    // in that same frame's input.
    pump.ReleaseAll(input);
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetKey(Key::Shift));
    ASSERT_EQ(input.TouchCount(), 2);
    for (const Engine::Touch& touch : input.Touches())
        EXPECT_EQ(touch.phase, TouchPhase::Canceled);
    EXPECT_EQ(pump.ActiveFingers(), 0);
    Frame({MouseButton(false, 10, 10), Finger(SDL_FINGERUP, 5, 0.5f, 0.5f)});
    EXPECT_EQ(input.TouchCount(), 0); // late releases of what was let go change nothing
    // A new press gets touch id 0 again, which shows that the release left no id taken.
    Frame({MouseButton(true, 10, 10)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].fingerId, 0);
}

TEST_F(SdlInputPumpTest, QuitIsReported) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Handle is called directly because Frame drops its result, which is true for a quit event and
    // false for ordinary input.
    EXPECT_TRUE(pump.Handle(quit, input));
    EXPECT_FALSE(pump.Handle(MouseMotion(1, 1), input));
}

} // namespace
