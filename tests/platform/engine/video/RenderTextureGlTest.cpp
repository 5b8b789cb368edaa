/*
 * Draws a render texture through a full-screen RawImage with the headless GL renderer and reads
 * the pixels back. The fixture installs the renderer and builds the scene; a test then paints one
 * colour per quarter, hands the texture to the image and compares the drawn quarters. Where no GL
 * renderer is available the tests are skipped.
 */
#include <gtest/gtest.h>

#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/video/RenderTexture.h"
#include "support/UiRig.h"

using namespace Engine;

namespace {

// The sides differ, so width and height cannot be swapped unnoticed.
constexpr int kWidth = 64, kHeight = 48;

// Fills a 4 x 4 render texture with one colour per quarter.
void Paint(RenderTexture& texture, glm::u8vec4 topLeft, glm::u8vec4 topRight,
           glm::u8vec4 bottomLeft, glm::u8vec4 bottomRight) {
    // Every call begins a new write, which is what marks the picture as changed. The loops below
    // then set every pixel.
    std::span<std::uint8_t> bytes = texture.BeginWrite();
    for (int y = 0; y < texture.Height(); ++y)
        for (int x = 0; x < texture.Width(); ++x) {
            const bool right = x >= texture.Width() / 2, bottom = y >= texture.Height() / 2;
            const glm::u8vec4 c =
                bottom ? (right ? bottomRight : bottomLeft) : (right ? topRight : topLeft);
            // Rows follow each other without gaps, top row first, at four bytes a pixel: in a
            // texture 4 wide, x = 1 and y = 2 start at byte (2 * 4 + 1) * 4 = 36.
            std::copy(&c[0], &c[0] + 4, bytes.begin() + (y * texture.Width() + x) * 4);
        }
}

// Allows a difference of 3 per channel for rounding in drawing, and leaves alpha out of the
// comparison.
bool Near(glm::u8vec4 a, glm::u8vec4 b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 3)
            return false;
    return true;
}

// A RawImage over the whole screen showing a render texture, drawn by the
// headless GL renderer as the app draws a playing video.
class RenderTextureGlTest : public ::testing::Test, public TestSupport::UiRig {
protected:
    RenderTextureGlTest() : UiRig({kWidth, kHeight}) {}

    void SetUp() override {
        std::string reason;
        renderer = RendererStage::Install(runtime.Services(),
                                          CreateHeadlessRenderer(kWidth, kHeight, &reason));
        // A renderer with another name means that GL could not be set up here. Skipping leaves
        // SetUp at once, so image stays null, and the test body is not run.
        if (renderer->Name() != "gl")
            GTEST_SKIP() << reason;
        // Black is what shows wherever the image draws nothing, which the last check of the test
        // relies on.
        renderer->SetClearColour({0, 0, 0, 1});
        GameObject& canvas = MakeCanvas("Canvas");
        GameObject& screen = Create("Screen", &canvas);
        RectTransform& rect = screen.UseRectTransform();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        image = screen.AddComponent<UI::RawImage>();
        Settle();
    }

    // The drawn colour at the centre of each quarter of the screen.
    std::array<glm::u8vec4, 4> Quarters() {
        renderer->RenderFrame();
        const RgbaImage frame = renderer->ReadPixels();
        // Samples (16, 12), (48, 12), (16, 36) and (48, 36), in the order top left, top right,
        // bottom left, bottom right. Each lies amid four texels of one colour in a 4 by 4 texture,
        // so smoothing between texels does not alter it.
        return {frame.At(kWidth / 4, kHeight / 4), frame.At(kWidth * 3 / 4, kHeight / 4),
                frame.At(kWidth / 4, kHeight * 3 / 4), frame.At(kWidth * 3 / 4, kHeight * 3 / 4)};
    }

    void ExpectQuarters(std::array<glm::u8vec4, 4> want) {
        const auto got = Quarters();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(got[i], want[i])) << "quarter " << i << ": " << int(got[i].r) << ","
                                               << int(got[i].g) << "," << int(got[i].b);
    }

    Renderer* renderer{nullptr};
    UI::RawImage* image{nullptr};
};

TEST_F(RenderTextureGlTest, DrawsEachNewPictureTheRightWayUpAndRound) {
    // No two quarters share a colour, so a picture that is upside down or mirrored fails.
    const glm::u8vec4 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255}, black{0, 0, 0, 255};
    auto texture = std::make_shared<RenderTexture>(4, 4, 16);
    Paint(*texture, red, green, blue, white);
    image->SetRenderTexture(texture);
    ExpectQuarters({red, green, blue, white});

    // A new picture in the same texture is uploaded again, not the first one kept.
    Paint(*texture, white, blue, green, red);
    // Each quarter has a colour other than before, and the image was not given the texture again,
    // so the change must be noticed through the texture itself.
    ExpectQuarters({white, blue, green, red});

    // The image has no ordinary texture to fall back on, so the cleared screen is all that
    // remains.
    image->SetRenderTexture(nullptr);
    ExpectQuarters({black, black, black, black});
}

} // namespace
