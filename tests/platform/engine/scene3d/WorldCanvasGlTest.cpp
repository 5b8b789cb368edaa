#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/quaternion.hpp>

#include "Scene3DRig.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/scene3d/ParticleSystem.h"
#include "platform/engine/scene3d/SceneRenderer.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Image.h"

using namespace Engine;
using Scene3DTests::Scene3DRig;

namespace {

constexpr int Width = 320, Height = 240;

bool Near(glm::u8vec4 a, glm::u8vec4 b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

testing::AssertionResult Shows(const RgbaImage& image, glm::ivec2 at, glm::u8vec4 colour) {
    const glm::u8vec4 c = image.At(at.x, at.y);
    if (Near(c, colour, 12))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << at.x << ", " << at.y << ") is " << int(c.r) << "," << int(c.g) << ","
           << int(c.b) << ", not " << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
}

// World canvases, camera pictures and particles drawn by the headless GL
// renderer through the scene layer, as the app draws them.
class WorldCanvasGlTest : public TestSupport::RigTest<Scene3DRig> {
protected:
    void SetUp() override {
        std::string reason;
        renderer = RendererStage::Install(runtime.Services(),
                                          CreateHeadlessRenderer(Width, Height, &reason));
        if (renderer->Name() != "gl")
            GTEST_SKIP() << reason;
        renderer->SetClearColour({0, 0, 0, 1});
        SceneRenderer::Install(runtime);
    }

    Camera& MakePerspectiveCamera() {
        auto& camera = Make<Camera>("Camera", [](Camera& c) {
            c.fieldOfView = 60;
            c.nearClipPlane = 0.1f;
            c.backgroundColor = {0, 0, 0, 1};
        });
        return camera;
    }

    // A world canvas of 200 x 200 units (2 x 2 m) filled by one image.
    GameObject& MakeWorldCanvas(glm::vec3 position, glm::quat rotation, glm::vec4 colour) {
        GameObject& object = Create("World");
        object.SetActive(false);
        RectTransform& rt = object.UseRectTransform();
        rt.sizeDelta = {200, 200};
        rt.localPosition = position;
        rt.localRotation = rotation;
        rt.localScale = glm::vec3(0.01f);
        object.AddComponent<UI::Canvas>()->renderMode = UI::RenderMode::WorldSpace;
        GameObject& fill = Create("Fill", &object);
        RectTransform& frt = fill.UseRectTransform();
        frt.anchorMin = {0, 0};
        frt.anchorMax = {1, 1};
        frt.sizeDelta = {0, 0};
        fill.AddComponent<UI::Image>()->color = colour;
        object.SetActive(true);
        return object;
    }

    RgbaImage Frame(const std::string& name) {
        runtime.Step(); // lays the canvases out
        renderer->RenderFrame();
        RgbaImage image = renderer->ReadPixels();
        const auto folder = std::filesystem::path(BRINDLE_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        image.WritePng(folder / ("world-" + name + ".png"));
        return image;
    }

    static glm::ivec2 Pixel(const Camera& camera, glm::vec3 world) {
        const glm::vec3 v = camera.WorldToViewportPoint(world);
        return {static_cast<int>(v.x * Width), static_cast<int>((1 - v.y) * Height)};
    }

    // Rows of the column x that show the colour.
    static int ColumnHeight(const RgbaImage& image, int x, glm::u8vec4 colour) {
        int rows = 0;
        for (int y = 0; y < Height; ++y)
            rows += Near(image.At(x, y), colour, 12) ? 1 : 0;
        return rows;
    }

    Renderer* renderer{nullptr};
};

constexpr glm::u8vec4 Green{0, 255, 0, 255}, Red{255, 0, 0, 255}, Black{0, 0, 0, 255};

TEST_F(WorldCanvasGlTest, AWorldCanvasShowsInPerspectiveWhereItStandsAndANearerCubeHidesIt) {
    const Camera& camera = MakePerspectiveCamera();
    // Turned 40 degrees about y: its right edge comes nearer.
    const glm::quat turn = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    GameObject& canvas = MakeWorldCanvas({0, 0, 6}, turn, {0, 1, 0, 1});
    // A cube behind the canvas does not show through it.
    MakeMesh("Behind", "Cube", Coloured({1, 0, 0, 1}, "Unlit"), {0, 0, 9}, glm::vec3(1.5f));

    RgbaImage image = Frame("canvas");
    const glm::mat4 toWorld = canvas.GetTransform().LocalToWorldMatrix();
    auto at = [&](float x, float y) { return glm::vec3(toWorld * glm::vec4(x, y, 0, 1)); };
    EXPECT_TRUE(Shows(image, Pixel(camera, at(0, 0)), Green));
    EXPECT_TRUE(Shows(image, Pixel(camera, at(-80, 80)), Green)); // inside a corner
    EXPECT_TRUE(Shows(image, Pixel(camera, at(80, -80)), Green)); // inside the opposite one
    EXPECT_TRUE(Shows(image, Pixel(camera, at(-120, 0)), Black)); // past its left edge
    EXPECT_TRUE(Shows(image, Pixel(camera, at(0, 125)), Black));  // above it
    // The nearer edge stands taller on the screen than the farther one.
    const int nearEdge = ColumnHeight(image, Pixel(camera, at(90, 0)).x, Green);
    const int farEdge = ColumnHeight(image, Pixel(camera, at(-90, 0)).x, Green);
    EXPECT_GT(nearEdge, farEdge + 8) << nearEdge << " / " << farEdge;

    // A cube between the camera and the canvas's centre hides that part only.
    MakeMesh("Front", "Cube", Coloured({1, 0, 0, 1}, "Unlit"), at(0, 0) * 0.5f, glm::vec3(0.3f));
    image = Frame("canvas-occluded");
    EXPECT_TRUE(Shows(image, Pixel(camera, at(0, 0)), Red));
    EXPECT_TRUE(Shows(image, Pixel(camera, at(-80, 80)), Green));
}

TEST_F(WorldCanvasGlTest, AWorldCanvasIsUprightAndUnmirrored) {
    MakePerspectiveCamera();
    GameObject& canvas = MakeWorldCanvas({0, 0, 4}, glm::quat(1, 0, 0, 0), {0, 1, 0, 1});
    // A red quarter at the canvas's top-left corner.
    GameObject& corner = Create("Corner", &canvas);
    RectTransform& rt = corner.UseRectTransform();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 1};
    rt.sizeDelta = {100, 100};
    corner.AddComponent<UI::Image>()->color = {1, 0, 0, 1};
    const RgbaImage image = Frame("canvas-upright");
    EXPECT_TRUE(Shows(image, {Width / 2 - 20, Height / 2 - 20}, Red));
    EXPECT_TRUE(Shows(image, {Width / 2 + 20, Height / 2 - 20}, Green));
    EXPECT_TRUE(Shows(image, {Width / 2 - 20, Height / 2 + 20}, Green));
}

TEST_F(WorldCanvasGlTest, ACanvasGroupFadesAWorldCanvasOverTheScene) {
    MakePerspectiveCamera();
    MakeMesh("Wall", "Quad", Coloured({1, 0, 0, 1}, "Unlit"), {0, 0, 10}, glm::vec3(20));
    GameObject& canvas = MakeWorldCanvas({0, 0, 6}, glm::quat(1, 0, 0, 0), {0, 1, 0, 1});
    canvas.AddComponent<UI::CanvasGroup>()->alpha = 0.5f;
    const RgbaImage image = Frame("canvas-faded");
    // Half green over red, straight from the middle.
    EXPECT_TRUE(Shows(image, {Width / 2, Height / 2}, {128, 128, 0, 255}));
    EXPECT_TRUE(Shows(image, {5, 5}, Red));
}

TEST_F(WorldCanvasGlTest, TheCameraPictureFillsTheViewBehindACube) {
    Camera& camera = MakePerspectiveCamera();
    // 4:3 in a 4:3 view; left half blue, right half yellow, a white top row.
    const int w = 64, h = 48;
    std::vector<std::uint8_t> rgba(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(y * w + x) * 4];
            const bool left = x < w / 2;
            p[0] = left ? 0 : 255;
            p[1] = left ? 0 : 255;
            p[2] = left ? 255 : 0;
            p[3] = 255;
            if (y < 4)
                p[0] = p[1] = p[2] = 255;
        }
    auto picture = std::make_shared<Texture2D>(w, h, rgba);
    camera.SetBackgroundPicture(picture);
    MakeMesh("Box", "Cube", Coloured({1, 0, 0, 1}, "Unlit"), {0, 0, 5}, glm::vec3(1));

    RgbaImage image = Frame("background");
    EXPECT_TRUE(Shows(image, {20, 120}, {0, 0, 255, 255}));
    EXPECT_TRUE(Shows(image, {300, 120}, {255, 255, 0, 255}));
    EXPECT_TRUE(Shows(image, {160, 5}, {255, 255, 255, 255})); // upright: the top row on top
    EXPECT_TRUE(Shows(image, {160, 120}, Red));                // the cube before it

    // Rewritten in place as a camera does each frame: drawn anew.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 0;
        rgba[i + 1] = 255;
        rgba[i + 2] = 0;
    }
    picture->SetPixels(rgba);
    picture->Apply(false);
    image = Frame("background-rewritten");
    EXPECT_TRUE(Shows(image, {20, 120}, Green));

    // Clearing depth only: the picture is not drawn.
    camera.clearFlags = CameraClearFlags::Depth;
    image = Frame("background-depth-only");
    EXPECT_TRUE(Shows(image, {20, 120}, Black));
}

TEST_F(WorldCanvasGlTest, TheCameraPictureIsCroppedToFillAViewOfAnotherShape) {
    Camera& camera = MakePerspectiveCamera();
    // Twice as wide as tall in a 4:3 view: its middle shows, its outer
    // eighths on either side are cut away.
    const int w = 80, h = 40;
    std::vector<std::uint8_t> rgba(w * h * 4);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            std::uint8_t* p = &rgba[(y * w + x) * 4];
            const bool edge = x < w / 8 || x >= w - w / 8;
            p[0] = edge ? 255 : 0;
            p[1] = edge ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    camera.SetBackgroundPicture(std::make_shared<Texture2D>(w, h, rgba));
    const RgbaImage image = Frame("background-cropped");
    EXPECT_TRUE(Shows(image, {3, 120}, Green));
    EXPECT_TRUE(Shows(image, {Width - 4, 120}, Green));
    EXPECT_TRUE(Shows(image, {160, 3}, Green));
}

TEST_F(WorldCanvasGlTest, AdditiveParticlesBrightenWhatLiesBehindThem) {
    MakePerspectiveCamera();
    MakeMesh("Wall", "Quad", Coloured({0.2f, 0.2f, 0.5f, 1}, "Unlit"), {0, 0, 10}, glm::vec3(20));
    const RgbaImage before = Frame("particles-before");
    auto& sparks = Make<ParticleSystem>("Sparks", [](ParticleSystem& p) {
        p.playOnAwake = false;
        p.additive = true;
        p.startSpeed = {0, 0};
        p.shapeRadius = 0;
        p.startSize = {3, 3};
        p.startLifetime = {10, 10};
        p.startColor = p.endColor = {0.6f, 0.5f, 0.1f, 1};
    });
    sparks.GetTransform().localPosition = {0, 0, 5};
    sparks.Emit(1);
    const RgbaImage after = Frame("particles-additive");
    const glm::u8vec4 a = before.At(Width / 2, Height / 2), b = after.At(Width / 2, Height / 2);
    // Added, not laid over: the wall's blue stays beneath the spark's light.
    EXPECT_NEAR(b.r, a.r + 150, 14);
    EXPECT_NEAR(b.g, a.g + 125, 14);
    EXPECT_NEAR(b.b, a.b + 25, 14);
    // The spot fades out towards its rim and leaves the corners alone.
    EXPECT_EQ(after.At(5, 5), before.At(5, 5));

    // A nearer opaque cube hides it.
    MakeMesh("Box", "Cube", Coloured({1, 1, 1, 1}, "Unlit"), {0, 0, 3}, glm::vec3(0.4f));
    const RgbaImage hidden = Frame("particles-hidden");
    EXPECT_TRUE(Shows(hidden, {Width / 2, Height / 2}, {255, 255, 255, 255}));
}

} // namespace
