#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Scene3DRig.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/gl/GlScenePass.h"
#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/scene3d/SceneRenderer.h"
#include "support/TestPictures.h"

using namespace Engine;
using Scene3DTests::Scene3DRig;

namespace {

constexpr int Width = 320, Height = 240;

int Luma(glm::u8vec4 c) {
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

std::string Describe(glm::u8vec4 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

bool Near(glm::u8vec4 a, glm::u8vec4 b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

std::shared_ptr<Texture2D> Picture(int width, int height, std::vector<std::uint8_t> rgba) {
    return std::make_shared<Texture2D>(width, height, std::move(rgba));
}

// Scenes of the 3-D components drawn by the headless GL renderer through the
// scene layer, as the app draws them.
class Scene3DGlTest : public TestSupport::RigTest<Scene3DRig> {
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

    RgbaImage Frame(const std::string& name) {
        renderer->RenderFrame();
        RgbaImage image = renderer->ReadPixels();
        const auto folder = std::filesystem::path(BRINDLE_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        image.WritePng(folder / ("scene3d-" + name + ".png"));
        return image;
    }

    const GlScenePass& Pass() const { return dynamic_cast<GlRenderer&>(*renderer).ScenePass(); }

    Renderer* renderer{nullptr};
};

TEST_F(Scene3DGlTest, ALitTexturedCubeIsBrighterOnTopThanOnItsSideAndShowsItsPicture) {
    // Seen from above and in front, lit from above.
    MakeCamera({0, 3, -3}, {0, -1, 1}, 1.5f);
    MakeLight({0.3f, -1.0f, 0.2f}, LightShadows::None);
    auto material = Coloured({1, 1, 1, 1});
    std::vector<std::uint8_t> orange(16 * 16 * 4);
    for (std::size_t i = 0; i < orange.size(); i += 4) {
        orange[i] = 220;
        orange[i + 1] = 140;
        orange[i + 2] = 40;
        orange[i + 3] = 255;
    }
    material->SetMainTexture(Picture(16, 16, orange));
    MakeMesh("Box", "Cube", material);

    RgbaImage image = Frame("lit-cube");
    // 80 pixels a unit: the top face's centre lies 0.35 units above the
    // screen's centre, the front face's as far below.
    glm::u8vec4 top = image.At(160, 92), side = image.At(160, 148);
    EXPECT_GT(Luma(top), Luma(side) + 60) << Describe(top) << " / " << Describe(side);
    EXPECT_GT(top.r, top.g);
    EXPECT_GT(top.g, top.b);   // the texture's colour, not white
    EXPECT_GT(Luma(side), 20); // ambient light keeps the shadowed side visible
    EXPECT_EQ(image.At(10, 10), glm::u8vec4(0, 0, 0, 255));
}

TEST_F(Scene3DGlTest, APictureOnAQuadIsUprightAndUnmirrored) {
    MakeCamera({0, 0, -5}, {0, 0, 1}, 1.0f);
    auto material = Coloured({1, 1, 1, 1}, "Unlit");
    material->SetMainTexture(Picture(64, 64, TestSupport::TestPictures::Quadrants(64, 64)));
    MakeMesh("Card", "Quad", material, {0, 0, 0}, {1.6f, 1.6f, 1});

    RgbaImage image = Frame("quadrants");
    // Quadrants: red top left, red and green top right, blue bottom left,
    // blue and green bottom right.
    EXPECT_TRUE(Near(image.At(130, 90), {255, 0, 0, 255}, 8)) << Describe(image.At(130, 90));
    EXPECT_TRUE(Near(image.At(190, 90), {255, 255, 0, 255}, 8)) << Describe(image.At(190, 90));
    EXPECT_TRUE(Near(image.At(130, 150), {0, 0, 255, 255}, 8)) << Describe(image.At(130, 150));
    EXPECT_TRUE(Near(image.At(190, 150), {0, 255, 255, 255}, 8)) << Describe(image.At(190, 150));
}

TEST_F(Scene3DGlTest, TheGradientBackgroundRunsFromBottomColourToTopColour) {
    auto& camera = MakeCamera({0, 0, -5}, {0, 0, 1}, 1.0f);
    camera.backgroundColor = {0, 1, 0, 1};
    auto gradient = Coloured({1, 1, 1, 1}, "Gradient", 1000);
    gradient->SetColor("_TopColor", {1.0f, 0.2f, 0.0f, 1});
    gradient->SetColor("_BottomColor", {0.0f, 0.2f, 1.0f, 1});
    MakeMesh("Background", "Quad", gradient);
    // A box in front of it still shows.
    MakeMesh("Box", "Cube", Coloured({1, 1, 1, 1}, "Unlit"), {0, 0, 0}, {0.4f, 0.4f, 0.4f});

    RgbaImage image = Frame("gradient");
    EXPECT_TRUE(Near(image.At(5, 0), {255, 51, 0, 255}, 3)) << Describe(image.At(5, 0));
    EXPECT_TRUE(Near(image.At(5, Height - 1), {0, 51, 255, 255}, 3))
        << Describe(image.At(5, Height - 1));
    EXPECT_TRUE(Near(image.At(5, Height / 2), {128, 51, 128, 255}, 4))
        << Describe(image.At(5, Height / 2));
    EXPECT_EQ(image.At(160, 120), glm::u8vec4(255, 255, 255, 255));

    // Colours not yet given (transparent black) show the camera's background.
    gradient->SetColor("_TopColor", {0, 0, 0, 0});
    gradient->SetColor("_BottomColor", {1.0f, 0.0f, 0.0f, 0.5f});
    image = Frame("gradient-clear");
    EXPECT_TRUE(Near(image.At(5, 0), {0, 255, 0, 255}, 3)) << Describe(image.At(5, 0));
    EXPECT_TRUE(Near(image.At(5, Height - 1), {128, 128, 0, 255}, 4))
        << Describe(image.At(5, Height - 1));
}

TEST_F(Scene3DGlTest, AQueue3000QuadBlendsOverWhatIsBehindIt) {
    MakeCamera({0, 0, -5}, {0, 0, 1}, 1.0f);
    // Enabled first, yet drawn after the opaque box because of its queue.
    MakeMesh("Glass", "Quad", Coloured({0, 0, 1, 0.5f}, "Unlit", 3000), {0, 0, -1}, {1, 1, 1});
    MakeMesh("Box", "Cube", Coloured({1, 0, 0, 1}, "Unlit"), {0.5f, 0, 0}, {1, 1, 1});

    RgbaImage image = Frame("blend");
    EXPECT_TRUE(Near(image.At(170, 120), {128, 0, 128, 255}, 3)) << Describe(image.At(170, 120));
    // Over the black background only the half-strength blue shows.
    EXPECT_TRUE(Near(image.At(130, 120), {0, 0, 128, 255}, 3)) << Describe(image.At(130, 120));
    EXPECT_TRUE(Near(image.At(230, 120), {255, 0, 0, 255}, 3)) << Describe(image.At(230, 120));
}

struct ShadowCase {
    LightShadows shadows;
    const char* name;
};

class Scene3DShadowTest : public Scene3DGlTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(Scene3DShadowTest, ABoxCastsItsShadowOnThePlaneUnderIt) {
    const ShadowCase& c = GetParam();
    // Looking straight down: world x runs right, z up the screen, 60 pixels
    // a unit. The light slants towards +x, so the shadow of the box (x -0.5
    // to 0.5, y 0.5 to 1.5) reaches x = 1.25 on the ground.
    MakeCamera({0, 10, 0}, {0, -1, 0}, 2.0f, {0, 0, 1});
    MakeLight({0.5f, -1.0f, 0.0f}, c.shadows);
    MakeMesh("Ground", "Cube", Coloured({1, 1, 1, 1}), {0, -0.05f, 0}, {8, 0.1f, 8});
    MakeMesh("Box", "Cube", Coloured({0.3f, 0.6f, 1, 1}), {0, 1, 0}, {1, 1, 1});

    RgbaImage image = Frame(std::string("shadow-") + c.name);
    const int row = 120;
    const int shade = Luma(image.At(214, row)); // x = 0.9
    const int lit = Luma(image.At(268, row));   // x = 1.8
    if (c.shadows == LightShadows::None) {
        EXPECT_NEAR(shade, lit, 2);
        EXPECT_EQ(Pass().LastShadowPasses(), 0);
        return;
    }
    EXPECT_EQ(Pass().LastShadowPasses(), 1);
    EXPECT_LT(shade + 40, lit) << "no shadow: " << shade << " vs " << lit;
    // Across the shadow's far edge (x = 1.25, pixel 235).
    int between = 0;
    for (int x = 200; x < 262; ++x) {
        const int value = Luma(image.At(x, row));
        between += value > shade + 4 && value < lit - 4;
    }
    if (c.shadows == LightShadows::Hard)
        EXPECT_EQ(between, 0);
    else
        EXPECT_GE(between, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, Scene3DShadowTest,
                         ::testing::Values(ShadowCase{LightShadows::None, "none"},
                                           ShadowCase{LightShadows::Hard, "hard"},
                                           ShadowCase{LightShadows::Soft, "soft"}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

namespace {

// A checker of `cells` squares a side, black and white.
std::shared_ptr<Texture2D> Checker(int size, int cells) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool white = ((x * cells / size) + (y * cells / size)) % 2 == 0;
            std::uint8_t v = white ? 255 : 0;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return Picture(size, size, std::move(rgba));
}

// Luma range (max - min) of the pixels within `radius` of a world point.
int Spread(const RgbaImage& image, const Camera& camera, glm::vec3 world, int radius) {
    glm::vec3 v = camera.WorldToViewportPoint(world);
    int cx = static_cast<int>(v.x * static_cast<float>(image.width));
    int cy = static_cast<int>((1.0f - v.y) * static_cast<float>(image.height));
    int low = 255, high = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            low = std::min(low, Luma(image.At(x, y)));
            high = std::max(high, Luma(image.At(x, y)));
        }
    return high - low;
}

TEST_F(Scene3DGlTest, ATowerOfBlocksKeepsItsPictureCrispAndItsLitFacesClean) {
    // The minigame's view: an orthographic camera looking down on the tower
    // from its front corner, a slanting sun with soft shadows.
    renderer->Resize(540, 960);
    auto& camera = MakeCamera({-13.37f, 16, -18.37f}, {0.612f, -0.5f, 0.612f}, 7.5f);
    auto& light = MakeLight({0.7f, -0.6f, -0.3f}, LightShadows::None);
    light.color = {1, 0.97f, 0.92f, 1};
    auto background = Coloured({1, 1, 1, 1}, "Gradient");
    background->SetColor("_TopColor", {0.996f, 0.878f, 0.776f, 1});
    background->SetColor("_BottomColor", {0.961f, 0.58f, 0.561f, 1});
    MakeMesh("Background", "Quad", background);
    MakeMesh("Pedestal", "Cube", Coloured({0.82f, 0.84f, 0.9f, 1}), {5, -7.75f, 0}, {3, 14, 3});
    auto picture = Checker(256, 8);
    for (int i = 0; i < 12; ++i) {
        auto material = Coloured({0.95f, 0.8f, 0.4f, 1});
        if (i == 11)
            material = Coloured({1, 1, 1, 1});
        material->SetMainTexture(i == 11 ? picture : nullptr);
        const float shrink = 0.1f * static_cast<float>(i);
        MakeMesh("Block" + std::to_string(i), "Cube", material,
                 {5 + shrink * 0.5f, -0.5f + 0.5f * static_cast<float>(i), shrink * 0.3f},
                 {3 - shrink, 0.5f, 3 - shrink * 0.6f});
    }
    // The moving block, overhanging the top one.
    MakeMesh("Moving", "Cube", Coloured({0.3f, 0.7f, 0.9f, 1}), {3.5f, 5.75f, 0}, {2, 0.5f, 2.2f});

    RgbaImage plain = Frame("tower-unshadowed");
    light.shadows = LightShadows::Soft;
    RgbaImage shadowed = Frame("tower");

    // The top block's picture: black and white cells, not a grey blur.
    EXPECT_GT(Spread(shadowed, camera, {5.9f, 5.25f, 0.6f}, 12), 170);
    // The moving block's top is in full light: one flat colour, no stripes
    // of a face shadowing itself.
    EXPECT_LE(Spread(shadowed, camera, {3.5f, 6.0f, 0.0f}, 20), 3);
    EXPECT_LE(Spread(plain, camera, {3.5f, 6.0f, 0.0f}, 20), 3);
    // The overhang shades the tower's faces; nothing gets lighter.
    int darker = 0, lighter = 0;
    for (int y = 0; y < shadowed.height; ++y)
        for (int x = 0; x < shadowed.width; ++x) {
            const int change = Luma(shadowed.At(x, y)) - Luma(plain.At(x, y));
            darker += change < -25;
            lighter += change > 2;
        }
    EXPECT_GT(darker, 1000);
    EXPECT_EQ(lighter, 0);
}

} // namespace
