/*
 * Checks the OpenGL renderer by the pixels it produces, and screenshots by the file they leave
 * behind. Most tests record commands into a DrawList through the fixture's Draw, which renders one
 * frame on a 320 by 240 headless surface and hands back the image to probe. Coordinates start at
 * the top left with y growing downwards. Probe points sit away from antialiased edges, so exact
 * colours can be expected except where blending rounds. The screenshot tests skip the fixture and
 * install a renderer in a Runtime of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>
#include <unistd.h>

#include "RenderTestSupport.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/gl/EglHeadlessContext.h"
#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/render/Screenshot.h"
#include "platform/engine/render/TexturePixels.h"

using namespace Engine;

namespace {

constexpr glm::u8vec4 Black{0, 0, 0, 255};

// Pixels of image inside rect that differ from colour.
int CountOther(const RgbaImage& image, ScreenRect rect, glm::u8vec4 colour) {
    int count = 0;
    // Right and bottom are exclusive and fractions are cut off, so {150, 50, 150, 100} scans x 150
    // to 299 and y 50 to 149. An empty rect counts 0. The rect has to lie inside the image, since
    // nothing here clamps it.
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.Bottom()); ++y)
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.Right()); ++x)
            count += image.At(x, y) != colour;
    return count;
}

std::string Describe(glm::u8vec4 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// The tolerance applies to each channel, alpha included. It absorbs rounding: 0.5 * 255 is 127.5,
// which may end up as 127 or 128.
bool Near(glm::u8vec4 a, glm::u8vec4 b, int tolerance = 3) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

// Gives each test a fresh renderer with an opaque black clear colour, the background that Black
// stands for in the checks.
class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto context = EglHeadlessContext::Create(&error);
        // A skip in SetUp also keeps the test body from running, so the bodies can use m_Renderer
        // without a null check.
        if (!context)
            GTEST_SKIP() << "no headless EGL display: " << error;
        m_Renderer = GlRenderer::Create(std::move(context), 320, 240, &error);
        if (!m_Renderer)
            GTEST_SKIP() << "GL renderer unavailable: " << error;
        m_Renderer->SetClearColour({0, 0, 0, 1});
    }

    // The layer lives for a single frame, so a second Draw in the same test does not repeat the
    // first one's commands. It also means fill may capture locals by reference, as it is gone
    // before Draw returns. ReadPixels still sees the frame rendered before the removal.
    RgbaImage Draw(std::function<void(DrawList&)> fill) {
        auto id = m_Renderer->AddLayer(0, std::move(fill));
        m_Renderer->RenderFrame();
        m_Renderer->RemoveLayer(id);
        return m_Renderer->ReadPixels();
    }

    std::unique_ptr<GlRenderer> m_Renderer;
};

TEST_F(GlRendererTest, QuadsBlendOverTheClearColourWithStraightAlpha) {
    RgbaImage image = Draw([](DrawList& list) {
        list.AddQuad({10, 10, 100, 50}, {1, 0, 0, 1});
        // Half white over red gives 0.5 * 1 + 0.5 * 1 = 1 for red and 0.5 * 1 + 0.5 * 0 = 0.5 for
        // green and blue, hence 255, 128, 128.
        list.AddQuad({10, 10, 50, 50}, {1, 1, 1, 0.5f});
    });
    EXPECT_EQ(image.At(80, 30), glm::u8vec4(255, 0, 0, 255));
    // Alpha has to stay 255. Weighting it like the colours would give 0.5 * 0.5 + 0.5 * 1 = 0.75,
    // about 191, and fail here.
    EXPECT_TRUE(Near(image.At(30, 30), {255, 128, 128, 255})) << Describe(image.At(30, 30));
    EXPECT_EQ(image.At(5, 5), Black);
    // The red quad ends at x = 110, so this pixel lies just past its right edge.
    EXPECT_EQ(image.At(111, 30), Black);
}

TEST_F(GlRendererTest, NestedClipsIntersectAndPopRestoresTheOuterClip) {
    RgbaImage image = Draw([](DrawList& list) {
        list.PushClip({50, 50, 100, 100});
        list.PushClip({100, 0, 200, 240}); // meets the outer clip in 100..150
        // Covers the whole surface, so the green that remains shows the active clip exactly: x 100
        // to 150, y 50 to 150.
        list.AddQuad({0, 0, 320, 240}, {0, 1, 0, 1});
        list.PopClip();
        // Only the outer clip is left here, which trims this quad from x 0 to 60 down to 50 to 60.
        list.AddQuad({0, 0, 60, 240}, {0, 0, 1, 1});
        list.PopClip();
        list.AddQuad({300, 220, 20, 20}, {1, 1, 0, 1});
    });
    EXPECT_EQ(CountOther(image, {100, 50, 50, 100}, {0, 255, 0, 255}), 0);
    EXPECT_EQ(CountOther(image, {50, 50, 10, 100}, {0, 0, 255, 255}), 0);
    // Nothing leaks out of the clips.
    EXPECT_EQ(CountOther(image, {0, 0, 320, 50}, Black), 0);
    EXPECT_EQ(CountOther(image, {150, 50, 150, 100}, Black), 0);
    // The gap between the blue strip, which ends at 60, and the green area, which starts at 100. A
    // pop that failed to restore the outer clip would show up around here.
    EXPECT_EQ(CountOther(image, {60, 50, 40, 100}, Black), 0);
    // Stops at x = 300 because the unclipped yellow quad starts there.
    EXPECT_EQ(CountOther(image, {0, 150, 300, 90}, Black), 0);
    EXPECT_EQ(image.At(310, 230), glm::u8vec4(255, 255, 0, 255)); // after the pops: unclipped
}

TEST_F(GlRendererTest, ClipsThatCutNothingDoNotSplitTheBatchButClipsThatCutDo) {
    RgbaImage image = Draw([](DrawList& list) {
        for (int i = 0; i < 20; ++i) {
            // Cards are 12 wide and 15 apart, which leaves gaps of 3: the first covers 10 to 22
            // and the second starts at 25. The last one ends at 307, still on the surface.
            const ScreenRect card{10.0f + 15.0f * i, 10, 12, 40};
            list.PushClip(card);
            list.AddRoundedRect(card, 4, {1, 1, 1, 1});
            list.PopClip();
        }
    });
    // Each clip equals the bounds of the one shape drawn under it, so it removes nothing and all
    // 20 cards can share one draw call.
    EXPECT_EQ(m_Renderer->LastDrawCalls(), 1);
    EXPECT_EQ(image.At(16, 30), glm::u8vec4(255, 255, 255, 255));
    EXPECT_EQ(image.At(23, 30), Black); // the gap between two cards

    image = Draw([](DrawList& list) {
        list.AddQuad({0, 0, 20, 20}, {1, 0, 0, 1});
        list.PushClip({100, 100, 20, 20});
        list.AddQuad({90, 90, 40, 40}, {0, 1, 0, 1}); // larger than its clip
        list.PopClip();
        list.AddQuad({200, 200, 20, 20}, {0, 0, 1, 1});
    });
    // The middle quad reaches beyond its clip, so the clip must really be applied. That separates
    // it from the quads before and after: three calls.
    EXPECT_EQ(m_Renderer->LastDrawCalls(), 3);
    // Inside the green quad, which starts at 90, but outside the clip, which starts at 100.
    EXPECT_EQ(image.At(95, 95), Black);
    EXPECT_EQ(image.At(110, 110), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(image.At(210, 210), glm::u8vec4(0, 0, 255, 255));
}

TEST_F(GlRendererTest, OpacityMultipliesDownTheStack) {
    RgbaImage image = Draw([](DrawList& list) {
        list.PushOpacity(0.5f);
        list.AddQuad({0, 0, 100, 100}, {1, 1, 1, 1});
        list.PushOpacity(0.5f);
        // Drawn under both levels, so its opacity is 0.5 * 0.5 = 0.25, and 0.25 * 255 is about 64.
        list.AddQuad({100, 0, 100, 100}, {1, 1, 1, 1});
        list.PopOpacity();
        list.PopOpacity();
        // With both levels popped, opacity must be back at exactly 1, so this one is compared
        // without tolerance.
        list.AddQuad({200, 0, 100, 100}, {1, 1, 1, 1});
    });
    EXPECT_TRUE(Near(image.At(50, 50), {128, 128, 128, 255})) << Describe(image.At(50, 50));
    EXPECT_TRUE(Near(image.At(150, 50), {64, 64, 64, 255})) << Describe(image.At(150, 50));
    EXPECT_EQ(image.At(250, 50), glm::u8vec4(255, 255, 255, 255));
}

TEST_F(GlRendererTest, RoundedRectsLeaveTheirCornersAndOutlinesTheirMiddle) {
    RgbaImage image = Draw([](DrawList& list) {
        list.AddRoundedRect({10, 10, 120, 80}, 30, {1, 1, 1, 1});
        // The extra last argument turns the filled shape into an outline 4 units thick.
        list.AddRoundedRect({150, 10, 120, 80}, 20, {1, 1, 1, 1}, 4);
    });
    EXPECT_EQ(image.At(70, 50), glm::u8vec4(255, 255, 255, 255));
    // The corner arc has its centre at (40, 40) and radius 30. This pixel's centre is about 39
    // away from it, so it stays black.
    EXPECT_EQ(image.At(12, 12), Black);                           // outside the corner arc
    EXPECT_EQ(image.At(70, 11), glm::u8vec4(255, 255, 255, 255)); // straight edge is filled
    EXPECT_EQ(image.At(210, 50), Black);                          // an outline is hollow
    EXPECT_EQ(image.At(151, 50), glm::u8vec4(255, 255, 255, 255));
    EXPECT_EQ(image.At(152, 12), Black);
}

TEST_F(GlRendererTest, TexturesAreSampledTopRowFirst) {
    RgbaImage pixels(2, 2);
    pixels.Set(0, 0, {255, 0, 0, 255});
    pixels.Set(1, 0, {0, 255, 0, 255});
    pixels.Set(0, 1, {0, 0, 255, 255});
    pixels.Set(1, 1, {255, 255, 255, 255});
    // Nearest filtering keeps each texel a flat 50 by 50 block in the quad below, so exact colours
    // can be compared. Four different colours reveal a flip on either axis.
    auto texture = TexturePixels::Make(pixels, TextureSource::Filter::Nearest);
    RgbaImage image = Draw([&](DrawList& list) {
        list.AddQuad({0, 0, 100, 100}, {1, 1, 1, 1}, texture);
    });
    EXPECT_EQ(image.At(25, 25), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(image.At(75, 25), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(image.At(25, 75), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(image.At(75, 75), glm::u8vec4(255, 255, 255, 255));
}

TEST_F(GlRendererTest, RenderTargetsKeepTheirOrientationWhenSampled) {
    // OpenGL puts a framebuffer's origin at the bottom left, so a target can come out upside down.
    // The test covers both ways of filling one: drawing into it and uploading to it.
    auto target = m_Renderer->CreateRenderTarget(64, 64);
    ASSERT_NE(target, nullptr);
    DrawList inner;
    inner.AddQuad({0, 0, 64, 32}, {1, 0, 0, 1});  // top half red
    inner.AddQuad({0, 32, 64, 32}, {0, 0, 1, 1}); // bottom half blue
    m_Renderer->DrawToTarget(*target, inner, {0, 0, 0, 1});
    RgbaImage image = Draw([&](DrawList& list) {
        list.AddQuad({0, 0, 128, 128}, {1, 1, 1, 1}, target);
    });
    // The target is shown at twice its size, so y = 20 samples row 10 in the red half and y = 108
    // samples row 54 in the blue half.
    EXPECT_EQ(image.At(64, 20), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(image.At(64, 108), glm::u8vec4(0, 0, 255, 255));

    RgbaImage upload(64, 64, {0, 255, 0, 255});
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 16; ++y)
            upload.Set(x, y, {255, 255, 0, 255}); // a yellow band on top
    ASSERT_TRUE(m_Renderer->UploadToTarget(*target, upload));
    // An image of another size is refused, and the picture uploaded before it must survive, which
    // the next draw confirms.
    EXPECT_FALSE(m_Renderer->UploadToTarget(*target, RgbaImage(8, 8)));
    image = Draw([&](DrawList& list) { list.AddQuad({0, 0, 128, 128}, {1, 1, 1, 1}, target); });
    // The 16 yellow rows become 32 pixels on screen, so y = 10 falls in the band and y = 100 well
    // below it.
    EXPECT_EQ(image.At(64, 10), glm::u8vec4(255, 255, 0, 255));
    EXPECT_EQ(image.At(64, 100), glm::u8vec4(0, 255, 0, 255));
}

TEST_F(GlRendererTest, LatinAndGreekTextInksItsBoxAndNothingElse) {
    auto font = RenderTestSupport::DefaultFont();
    ASSERT_NE(font, nullptr);
    auto text = TextLayout::Build(font, "Hello Καλημέρα ΣΩΨ", TextStyle{.size = 24});
    const glm::vec2 origin{10, 100};
    RgbaImage image = Draw([&](DrawList& list) { list.AddText(text, origin); });

    // Every visible glyph leaves ink within its advance cell.
    for (const LaidGlyph& glyph : text->Glyphs()) {
        if (glyph.codepoint == U' ')
            continue;
        // The pen position is relative to the text origin. The cell reaches one font size, 24,
        // above the pen and 6 below it, which leaves room for descenders.
        ScreenRect cell{origin.x + glyph.pen.x, origin.y + glyph.pen.y - 24, glyph.advance, 30};
        EXPECT_GT(CountOther(image, cell, Black), 4)
            << "no ink for U+" << std::hex << static_cast<std::uint32_t>(glyph.codepoint);
    }
    // Two pixels of slack on each side allow for soft glyph edges that reach slightly past the
    // measured size.
    const ScreenRect box{origin.x - 2, origin.y - 2, text->Size().x + 4, text->Size().y + 4};
    EXPECT_EQ(CountOther(image, {0, 0, 320, box.y}, Black), 0);
    EXPECT_EQ(CountOther(image, {0, box.Bottom(), 320, 240 - box.Bottom()}, Black), 0);
    EXPECT_EQ(CountOther(image, {box.Right(), 0, 320 - box.Right(), 240}, Black), 0);
}

TEST_F(GlRendererTest, TextIsClippedLikeAnyOtherDrawing) {
    auto font = RenderTestSupport::DefaultFont();
    ASSERT_NE(font, nullptr);
    auto text = TextLayout::Build(font, "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤ", TextStyle{.size = 32});
    RgbaImage image = Draw([&](DrawList& list) {
        list.PushClip({0, 0, 100, 240});
        list.AddText(text, {10, 50});
        list.PopClip();
    });
    // Guards against a clip that hides everything: the part of the text left of x = 100 must still
    // be there.
    EXPECT_GT(CountOther(image, {0, 40, 100, 50}, Black), 50);
    EXPECT_EQ(CountOther(image, {100, 0, 220, 240}, Black), 0);
}

TEST_F(GlRendererTest, TheSceneDrawsLitMeshesInsideItsViewportOnly) {
    auto scene = std::make_shared<RenderScene>();
    scene->camera.view = glm::lookAt(glm::vec3(2, 2, 3), glm::vec3(0), glm::vec3(0, 1, 0));
    // An aspect ratio of 1 matches the square 120 by 120 viewport used below.
    scene->camera.projection = glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 20.0f);
    scene->camera.clearColourBuffer = true;
    scene->camera.clearColour = {0.2f, 0.2f, 0.2f, 1};
    MeshDraw cube;
    cube.mesh = Mesh::Cube();
    cube.material.colour = {1, 0.5f, 0, 1};
    scene->draws.push_back(cube);
    RgbaImage image = Draw([&](DrawList& list) { list.AddScene(scene, {100, 60, 120, 120}); });

    // The middle of the viewport, 100 + 60 and 60 + 60. The camera looks at the origin, where the
    // cube sits, so the cube covers this pixel.
    glm::u8vec4 centre = image.At(160, 120);
    EXPECT_GT(centre.r, 60);
    EXPECT_NE(centre, glm::u8vec4(51, 51, 51, 255)); // the cube, not the viewport's clear
    // 0.2 * 255 = 51, the scene's own clear colour, seen in a corner the cube does not reach.
    EXPECT_EQ(image.At(102, 62), glm::u8vec4(51, 51, 51, 255));
    // These areas also prove that the scene's clear stays in its viewport. A clear of the whole
    // surface would turn them grey.
    EXPECT_EQ(CountOther(image, {0, 0, 100, 240}, Black), 0);
    EXPECT_EQ(CountOther(image, {220, 0, 100, 240}, Black), 0);
    EXPECT_EQ(CountOther(image, {100, 180, 120, 60}, Black), 0);
}

TEST(ScreenshotTest, WritesTheCurrentFrameAsAPngThroughTheRuntimesRenderer) {
    Runtime runtime;
    runtime.GetLog().ClearSinks();
    std::string error;
    // The process id keeps parallel runs apart. The folder does not exist yet, so Write has to
    // create it.
    const auto file = std::filesystem::temp_directory_path() /
                      ("brindle-shot-" + std::to_string(::getpid())) / "frame.png";
    EXPECT_FALSE(Screenshot::Write(runtime, file, &error));
    EXPECT_EQ(error, "no renderer is installed");

    std::string reason;
    Renderer* renderer =
        RendererStage::Install(runtime.Services(), CreateHeadlessRenderer(64, 48, &reason));
    renderer->SetClearColour({0, 0, 1, 1});
    bool drawn = false;
    renderer->AddLayer(0, [&](DrawList& list) {
        drawn = true;
        list.AddQuad({0, 0, 32, 48}, {1, 0, 0, 1});
    });
    ASSERT_TRUE(Screenshot::Write(runtime, file, &error)) << error;
    EXPECT_TRUE(drawn); // drawn for the picture, even before any frame ran

    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    ASSERT_EQ(in.gcount(), 8);
    // A PNG file starts with a non-text byte followed by these three letters, hence the offset of
    // 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    RgbaImage frame = renderer->ReadPixels();
    // The headless factory can yield a renderer that is not the GL one, so drawn colours are
    // checked only for "gl". The quad fills the left half of 64, so x = 10 is red and x = 50 shows
    // the blue clear colour.
    if (renderer->Name() == "gl") {
        EXPECT_EQ(frame.At(10, 10), glm::u8vec4(255, 0, 0, 255));
        EXPECT_EQ(frame.At(50, 10), glm::u8vec4(0, 0, 255, 255));
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    std::filesystem::remove_all(file.parent_path());
}

TEST(ScreenshotTest, OnDemandHeadlessDrawingDrawsOnlyForScreenshots) {
    Runtime runtime;
    runtime.GetLog().ClearSinks();
    Renderer& renderer = InstallHeadlessRenderer(runtime, 32, 32);
    int layerRuns = 0;
    renderer.AddLayer(0, [&](DrawList&) { ++layerRuns; });
    // Stepping the runtime must neither draw nor run layers in this mode, which the two zero
    // counts below confirm.
    runtime.StepFrames(10);
    EXPECT_EQ(renderer.FramesDrawn(), 0u);
    EXPECT_EQ(layerRuns, 0);
    const auto file = std::filesystem::temp_directory_path() /
                      ("brindle-shot-demand-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(Screenshot::Write(runtime, file, &error)) << error;
    EXPECT_EQ(renderer.FramesDrawn(), 1u);
    EXPECT_EQ(layerRuns, 1);
    // The renderer's own PNG writer draws too, since it draws on demand.
    ASSERT_TRUE(renderer.WritePng(file, &error)) << error;
    EXPECT_EQ(layerRuns, 2);
    std::filesystem::remove(file);

    Runtime everyFrame;
    everyFrame.GetLog().ClearSinks();
    // The last argument switches to drawing on every step, so three steps give three frames.
    Renderer& drawing = InstallHeadlessRenderer(everyFrame, 32, 32, true);
    everyFrame.StepFrames(3);
    EXPECT_EQ(drawing.FramesDrawn(), 3u);
}

} // namespace
