/*
 * Covers the parts of rendering that need no GPU, using NullRenderer: the order in which layers
 * run, their removal during a frame, the recording rules of DrawList and the arithmetic of
 * ScreenRect. Layers append to a shared DrawList during RenderFrame, and LastFrame exposes the
 * result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/render/NullRenderer.h"

using namespace Engine;

namespace {

TEST(RendererLayersTest, RunsLayersByOrderThenRegistration) {
    NullRenderer renderer;
    std::string calls;
    renderer.AddLayer(10, [&](DrawList&) { calls += "ui "; });
    renderer.AddLayer(-5, [&](DrawList&) { calls += "scene "; });
    // Shares order 10 with "ui" and was registered later, so it runs after it.
    renderer.AddLayer(10, [&](DrawList&) { calls += "overlay "; });
    renderer.AddLayer(0, [&](DrawList& list) {
        calls += "world ";
        list.AddQuad({0, 0, 1, 1}, {1, 1, 1, 1});
    });
    renderer.RenderFrame();
    EXPECT_EQ(calls, "scene world ui overlay ");
    EXPECT_EQ(renderer.LastFrame().Size(), 1u);
    // Each frame starts from an empty list.
    renderer.RenderFrame();
    EXPECT_EQ(renderer.LastFrame().Size(), 1u);
}

TEST(RendererLayersTest, LayersMayRemoveThemselvesOrOthersWhileRunning) {
    NullRenderer renderer;
    int first = 0, second = 0;
    Renderer::LayerId secondId = 0;
    // Both ids are captured by reference because they are assigned only after this lambda is
    // created. It reads them when the frame runs, and by then they are set.
    Renderer::LayerId firstId = renderer.AddLayer(0, [&](DrawList&) {
        ++first;
        renderer.RemoveLayer(firstId);
        renderer.RemoveLayer(secondId); // removed before it runs this frame
    });
    secondId = renderer.AddLayer(1, [&](DrawList&) { ++second; });
    renderer.RenderFrame();
    renderer.RenderFrame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(renderer.LayerCount(), 0u);
    renderer.RemoveLayer(12345); // unknown ids are ignored
}

TEST(RendererLayersTest, NullRendererScreenshotIsTheClearColour) {
    NullRenderer renderer(8, 4);
    renderer.SetClearColour({1, 0.5f, 0, 1});
    RgbaImage image = renderer.ReadPixels();
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 4);
    // 0.5 * 255 = 127.5, which rounds up to 128.
    EXPECT_EQ(image.At(7, 3), glm::u8vec4(255, 128, 0, 255));
    auto target = renderer.CreateRenderTarget(4, 4);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(renderer.UploadToTarget(*target, RgbaImage(4, 4)));
    EXPECT_FALSE(renderer.UploadToTarget(*target, RgbaImage(3, 4)));
}

TEST(DrawListTest, ReportsUnbalancedStacksAndClampsValues) {
    DrawList list;
    list.PushClip({0, 0, 10, 10});
    // Opacity above 1 is clamped when recorded, which the check on the command's value below
    // confirms.
    list.PushOpacity(2.0f);
    EXPECT_FALSE(list.Balanced());
    list.PopOpacity();
    list.PopClip();
    EXPECT_TRUE(list.Balanced());
    list.PopClip(); // one pop too many is dropped and reported
    EXPECT_FALSE(list.Balanced());
    // Pushes are commands too: index 0 is the clip and index 1 the opacity.
    EXPECT_EQ(list.Commands()[1].opacity, 1.0f);

    list.Clear();
    list.AddRoundedRect({0, 0, 40, 20}, 50, {1, 1, 1, 1});
    // The short side is 20, so the requested radius of 50 is cut to 10.
    EXPECT_EQ(list.Commands()[0].radius, 10); // no more than half the short side
    list.AddText(nullptr, {0, 0});
    list.AddScene(nullptr, {0, 0, 1, 1});
    EXPECT_EQ(list.Size(), 1u); // empty text and scene commands are not recorded
}

TEST(ScreenRectTest, IntersectsAndContains) {
    ScreenRect a{0, 0, 100, 50};
    // The result runs from the larger left and top, (50, 25), to the smaller right and bottom,
    // (100, 50), which makes it 50 by 25.
    EXPECT_EQ(a.Intersect({50, 25, 100, 100}), (ScreenRect{50, 25, 50, 25}));
    EXPECT_TRUE(a.Intersect({200, 0, 10, 10}).Empty());
    EXPECT_TRUE(a.Contains({0, 0}));
    EXPECT_FALSE(a.Contains({100, 10})); // right edge is outside
}

} // namespace
