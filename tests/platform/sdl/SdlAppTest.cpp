/*
 * Runs the SDL app on a hidden window and checks what reaches the engine and what reaches SDL. The
 * fixture creates the app on a fresh runtime; tests then push events into SDL's queue or change a
 * service, call RunFrame, and look at the renderer, the input or SDL's own state. The event queue
 * belongs to the process rather than to the app, so pushed events wait there until a frame takes
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL.h>

#include "platform/device/Device.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ScreenSettings.h"
#include "platform/engine/audio/SimulatedAudioOutput.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/UITypes.h"
#include "platform/sdl/SdlApp.h"
#include "platform/sdl/SdlScreenSettings.h"

using namespace Engine;
using Platform::SdlApp;

namespace {

// Writes down, per frame, what the frame saw of the primary button.
class ButtonProbe : public Component {
public:
    // One entry per Update, so the index counts frames since the probe was added.
    std::vector<std::string> seen;
    void Update() override {
        Input& input = GetRuntime().GetInput();
        std::string state;
        // The three queries are asked separately because one frame can answer yes to several: a
        // fresh press gives "down held ".
        if (input.GetMouseButtonDown(0))
            state += "down ";
        if (input.GetMouseButton(0))
            state += "held ";
        if (input.GetMouseButtonUp(0))
            state += "up ";
        seen.push_back(state);
    }
};

// A real SDL window on SDL's offscreen video driver (an EGL context from Mesa,
// no display needed).
class SdlAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.GetLog().ClearSinks();
        // Has to be set before Create, since SDL reads the variable when its video part starts;
        // the final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SdlApp::Config config;
        config.window.width = 180;
        config.window.height = 320;
        config.window.hidden = true;
        config.audio = false;
        config.vsync = false;
        std::string error;
        app = SdlApp::Create(runtime, config, &error);
        // A skip in SetUp keeps the test body from running, so the tests can use app without a
        // null check.
        if (!app)
            GTEST_SKIP() << "no SDL window with GL here: " << error;
    }

    // SDL_PushEvent copies the event into the queue, so the local may go out of scope. Press and
    // release share one position, which keeps movement out of the click.
    void Push(Uint32 type, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = 20;
        e.button.y = 30;
        SDL_PushEvent(&e);
    }

    // Declared before app so that it is destroyed after it: the app goes away while the runtime it
    // was created on still exists.
    Runtime runtime;
    std::unique_ptr<SdlApp> app;
};

TEST_F(SdlAppTest, InstallsAGlRendererThatDrawsTheLayersEachFrame) {
    auto* renderer = runtime.Services().Get<Renderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->Name(), "gl");
    EXPECT_EQ(renderer->Size(), app->Window().DrawableSize());
    EXPECT_FALSE(runtime.Headless());

    // The quad covers 0 to 40 on both axes of the 180 by 320 window, so pixel (10, 10) lies inside
    // it and (100, 100) outside.
    renderer->AddLayer(0, [](DrawList& list) { list.AddQuad({0, 0, 40, 40}, {0, 1, 0, 1}); });
    ASSERT_TRUE(app->RunFrame(runtime));
    RgbaImage frame = renderer->ReadPixels();
    EXPECT_EQ(frame.At(10, 10), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(frame.At(100, 100), glm::u8vec4(0, 0, 0, 255)); // the clear colour
}

TEST_F(SdlAppTest, AClickWithinOneBatchIsHeldForAFrameThenReleased) {
    auto* probe = runtime.CreateGameObject("Probe").AddComponent<ButtonProbe>();
    // This frame fills seen[0] before any button event exists, which is why the click is looked
    // for from seen[1] on.
    runtime.StepFrames(1); // Start
    Push(SDL_MOUSEBUTTONDOWN);
    Push(SDL_MOUSEBUTTONUP);
    // The first frame takes the press and leaves the release queued, the second takes the release,
    // and the third shows that the "up" edge lasts a single frame.
    app->RunFrame(runtime);
    app->RunFrame(runtime);
    app->RunFrame(runtime);
    ASSERT_GE(probe->seen.size(), 4u);
    EXPECT_EQ(probe->seen[1], "down held ");
    EXPECT_EQ(probe->seen[2], "up ");
    EXPECT_EQ(probe->seen[3], "");
}

TEST_F(SdlAppTest, ScreenSleepReachesTheDesktopAndDeviceFactsAreThere) {
    auto* screen = runtime.Services().Get<ScreenSettings>();
    ASSERT_NE(screen, nullptr);
    screen->SetSleepTimeout(ScreenSettings::NeverSleep);
    EXPECT_TRUE(Platform::SdlScreenSettings::ScreenSaverDisabled());
    screen->SetSleepTimeout(ScreenSettings::SystemSetting);
    EXPECT_FALSE(Platform::SdlScreenSettings::ScreenSaverDisabled());

    screen->SetTargetFrameRate(30);
    EXPECT_EQ(runtime.GetTime().TargetFrameRate(), 30);

    auto* device = runtime.Services().Get<Platform::Device>();
    ASSERT_NE(device, nullptr);
    float battery = device->BatteryLevel();
    // A level of -1 is accepted beside the range 0 to 1, so the test also passes on a machine
    // without a battery.
    EXPECT_TRUE(battery == -1.0f || (battery >= 0.0f && battery <= 1.0f)) << battery;
    EXPECT_FALSE(device->OpenURL(""));
    // Sound is off in these tests: a silent output still keeps the sources' time.
    EXPECT_NE(runtime.Services().Get<Engine::SimulatedAudioOutput>(), nullptr);
}

TEST_F(SdlAppTest, TextInputIsOnOnlyWhileATextFieldHasFocus) {
    // The scene text names its components by type, so the UI types must be registered before it is
    // loaded.
    UI::RegisterUITypes(runtime.Types());
    runtime.GetResources().SetRoot(std::string(BRINDLE_SOURCE_DIR) + "/resources");
    runtime.LoadSceneFromText("form", R"({"objects": [
        {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
         "children": [{"name": "Field", "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [600, 120]}},
            {"type": "Image"},
            {"type": "InputField", "fields": {"textComponent": "/Canvas/Field/Text"}}],
          "children": [{"name": "Text", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
            {"type": "Text"}]}]}]}]})");
    for (int i = 0; i < 3; ++i)
        app->RunFrame(runtime);
    auto* events = UI::EventSystem::Current(runtime);
    ASSERT_NE(events, nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive());

    events->SetSelectedGameObject(runtime.Find("/Canvas/Field"));
    // SDL's text input is checked after a frame has run, as the app passes on the event system's
    // wish while running one, in both directions.
    app->RunFrame(runtime);
    EXPECT_TRUE(events->WantsTextInput());
    EXPECT_TRUE(SDL_IsTextInputActive());

    events->SetSelectedGameObject(nullptr);
    app->RunFrame(runtime);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlAppTest, AQuitEventEndsTheLoop) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(app->RunFrame(runtime));
    EXPECT_TRUE(app->QuitRequested());
}

} // namespace
