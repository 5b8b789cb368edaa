#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "platform/engine/gl/EglHeadlessContext.h"
#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/render/TexturePixels.h"

using namespace Engine;

namespace {

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto context = EglHeadlessContext::Create(&error);
        if (!context)
            GTEST_SKIP() << "no headless EGL display: " << error;
        m_Renderer = GlRenderer::Create(std::move(context), 320, 240, &error);
        if (!m_Renderer)
            GTEST_SKIP() << "GL renderer unavailable: " << error;
        m_Renderer->SetClearColour({0, 0, 0, 1});
    }

    RgbaImage Draw(std::function<void(DrawList&)> fill) {
        auto id = m_Renderer->AddLayer(0, std::move(fill));
        m_Renderer->RenderFrame();
        m_Renderer->RemoveLayer(id);
        return m_Renderer->ReadPixels();
    }

    std::unique_ptr<GlRenderer> m_Renderer;
};

TEST_F(GlRendererTest, Smoke) {
    auto font = RenderTestSupport::DefaultFont();
    auto text = TextLayout::Build(font, "Hello Καλημέρα", TextStyle{.size = 24});
    RgbaImage image = Draw([&](DrawList& list) {
        list.AddQuad({10, 10, 100, 50}, {1, 0, 0, 1});
        list.AddRoundedRect({120, 10, 100, 60}, 16, {0, 0.6f, 1, 1});
        list.AddText(text, {10, 100});
    });
    image.WritePng("/tmp/render_smoke.png");
    EXPECT_EQ(image.At(50, 30), glm::u8vec4(255, 0, 0, 255));
}

} // namespace
