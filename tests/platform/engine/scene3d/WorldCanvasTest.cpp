#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/RectTransform.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/Scene3DTypes.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/UIRaycaster.h"
#include "platform/engine/ui/WorldCanvas.h"
#include "support/UiRig.h"

using namespace Engine;
using Engine::UI::Canvas;
using Engine::UI::RenderMode;
using Engine::UI::WorldCanvas;

namespace {

constexpr glm::vec2 Screen{320, 240};

// A perspective camera at the origin looking along +z, and world canvases of
// 400 x 300 units (4 x 3 m) in front of it.
class WorldCanvasRig : public TestSupport::UiRig {
public:
    WorldCanvasRig() : UiRig(Screen) {
        camera = &Make<Camera>("Camera", [](Camera& c) {
            c.fieldOfView = 60;
            c.nearClipPlane = 0.1f;
        });
    }

    GameObject& MakeWorldCanvas(const std::string& name, glm::vec3 position, glm::quat rotation,
                                glm::vec2 size = {400, 300}, float scale = 0.01f) {
        GameObject& object = MakeCanvas(name);
        auto* canvas = object.GetComponent<Canvas>();
        canvas->renderMode = RenderMode::WorldSpace;
        RectTransform& rt = Rect(object);
        rt.sizeDelta = size;
        rt.localPosition = position;
        rt.localRotation = rotation;
        rt.localScale = glm::vec3(scale);
        return object;
    }

    // Where a point of a canvas (units from its top-left corner) shows on the
    // screen, worked out from the transform and the camera alone.
    glm::vec2 Project(GameObject& canvas, glm::vec2 units) {
        const RectTransform& rt = Rect(canvas);
        const glm::vec3 local{units.x - rt.pivot.x * rt.sizeDelta.x,
                              (1 - rt.pivot.y) * rt.sizeDelta.y - units.y, 0};
        const glm::vec3 world{rt.LocalToWorldMatrix() * glm::vec4(local, 1)};
        const glm::vec3 viewport = camera->WorldToViewportPoint(world);
        return {viewport.x * Screen.x, (1 - viewport.y) * Screen.y};
    }

    Camera* camera{nullptr};
};

class WorldCanvasTest : public TestSupport::RigTest<WorldCanvasRig> {};

glm::quat TurnedAboutY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

TEST_F(WorldCanvasTest, IsLaidOutAtItsOwnSizeWhateverTheScreen) {
    GameObject& canvas = MakeWorldCanvas("World", {0, 0, 10}, glm::quat(1, 0, 0, 0));
    GameObject& box = MakeBox(canvas, "Box", 40, 30, 100, 50);
    GameObject& overlay = MakeCanvas("Overlay");
    GameObject& overlayBox = MakeBox(overlay, "Box", 40, 30, 100, 50);
    for (glm::vec2 screen : {glm::vec2{320, 240}, glm::vec2{2160, 3840}}) {
        SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
        runtime.Services().Get<UI::ScreenSize>()->size = screen;
        Settle();
        EXPECT_EQ(Rect(canvas).screenRect, (ScreenRect{0, 0, 400, 300}));
        EXPECT_EQ(Rect(box).screenRect, (ScreenRect{40, 30, 100, 50}));
        // The overlay beside it still follows the screen.
        EXPECT_NE(Rect(overlayBox).screenRect, (ScreenRect{40, 30, 100, 50}));
    }
}

TEST_F(WorldCanvasTest, ALargeCanvasIsLaidOutInThePixelsOfACappedPicture) {
    GameObject& canvas =
        MakeWorldCanvas("World", {0, 0, 10}, glm::quat(1, 0, 0, 0), {2048, 1024}, 0.001f);
    GameObject& box = MakeBox(canvas, "Box", 1024, 512, 512, 256);
    Settle();
    EXPECT_EQ(Rect(canvas).screenRect, (ScreenRect{0, 0, 1024, 512}));
    EXPECT_EQ(Rect(box).screenRect, (ScreenRect{512, 256, 256, 128}));
    // Still its own units to the layout: the box is a quarter of the width.
    EXPECT_FLOAT_EQ(Rect(box).screenRect.width / Rect(box).canvasScale, 512);
}

TEST_F(WorldCanvasTest, ATapOnTheProjectedCentreOfAButtonOnATurnedCanvasPressesIt) {
    GameObject& canvas = MakeWorldCanvas("World", {0.5f, 0.2f, 6}, TurnedAboutY(35));
    GameObject& button = MakeBox(canvas, "Start", 260, 180, 100, 60);
    int clicks = 0;
    button.AddComponent<UI::Button>()->onClick.AddListener([&] { ++clicks; });
    Settle();

    const glm::vec2 centre = Project(canvas, {310, 210});
    // The turn moves the button well away from where an overlay would put it.
    EXPECT_GT(glm::length(centre - Centre(button)), 20.0f);
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, centre), &button);
    Tap(centre);
    EXPECT_EQ(clicks, 1);

    // Just off the button's edge, on the canvas but on nothing that takes rays.
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, Project(canvas, {250, 210})), nullptr);
    // Off the quad altogether, where the button's overlay rectangle would be.
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, Centre(button)), nullptr);
    // The driver taps where the button shows.
    const ScreenRect shown = WorldCanvas::OnScreen(Rect(button));
    EXPECT_NEAR(shown.x + shown.width / 2, centre.x, 0.01f);
    EXPECT_NEAR(shown.y + shown.height / 2, centre.y, 0.01f);
    EXPECT_GT(shown.width, 5.0f);
}

TEST_F(WorldCanvasTest, AnOverlayInFrontTakesTheTapAndTheNearerWorldCanvasBeatsTheFarther) {
    // Enabled nearest first, so enable order cannot be what decides.
    GameObject& near = MakeWorldCanvas("Near", {0, 0, 5}, glm::quat(1, 0, 0, 0));
    GameObject& nearBox = MakeBox(near, "Box", 150, 100, 100, 100);
    GameObject& far = MakeWorldCanvas("Far", {0, 0, 8}, glm::quat(1, 0, 0, 0), {800, 600});
    GameObject& farBox = MakeBox(far, "Box", 0, 0, 800, 600);
    Settle();
    const glm::vec2 middle = Screen * 0.5f;
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, middle), &nearBox);
    // Beside the near box, the far canvas shows through.
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, Project(near, {20, 20})), &farBox);

    GameObject& overlay = MakeCanvas("Overlay");
    GameObject& panel = MakeBox(overlay, "Panel", 0, 0, 1080, 1920);
    Settle();
    auto hits = UI::UIRaycaster::RaycastAll(runtime, middle);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].object.Get(), &panel);
    EXPECT_EQ(hits[1].object.Get(), &nearBox);
    EXPECT_EQ(hits[2].object.Get(), &farBox);
}

TEST_F(WorldCanvasTest, RaysComeFromTheCanvasCameraAndMissCanvasesBehindIt) {
    GameObject& canvas = MakeWorldCanvas("World", {0, 0, 5}, glm::quat(1, 0, 0, 0));
    GameObject& box = MakeBox(canvas, "Box", 0, 0, 400, 300);
    // A second camera looking the other way: the canvas lies behind it.
    auto& back = Make<Camera>("Back", [](Camera&) {});
    back.GetTransform().localRotation = TurnedAboutY(180);
    Settle();
    const glm::vec2 middle = Screen * 0.5f;
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, middle), &box); // the first camera
    canvas.GetComponent<Canvas>()->worldCamera = &back;
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, middle), nullptr);
    EXPECT_TRUE(WorldCanvas::OnScreen(Rect(box)).Empty());
    canvas.GetComponent<Canvas>()->worldCamera = camera;
    EXPECT_EQ(UI::UIRaycaster::Topmost(runtime, middle), &box);
}

TEST_F(WorldCanvasTest, ACopyKeepsTheRenderModeAndTheCamera) {
    RegisterScene3DTypes(runtime.Types());
    auto& object = MakeCanvas("Authored");
    auto* canvas = object.GetComponent<Canvas>();
    canvas->renderMode = RenderMode::WorldSpace;
    canvas->worldCamera = camera;
    GameObject& copy = runtime.Instantiate(object);
    auto* copied = copy.GetComponent<Canvas>();
    EXPECT_EQ(copied->renderMode, RenderMode::WorldSpace);
    EXPECT_EQ(copied->worldCamera.Get(), camera);
}

} // namespace
