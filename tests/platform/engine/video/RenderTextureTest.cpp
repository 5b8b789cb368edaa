/*
 * Checks a render texture's size limits, initial contents and revision counter, and then how a
 * RawImage chooses between it and an ordinary texture. Nothing here needs a GPU: the pixels are
 * read from memory, and the image is drawn into a draw list whose commands are inspected.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/video/RenderTexture.h"
#include "support/RuntimeRig.h"

using namespace Engine;

namespace {

TEST(RenderTextureTest, KeepsItsSidesInRangeAndStartsTransparent) {
    struct Case {
        int width, height, wantWidth, wantHeight;
    };
    // Zero and negative sides are raised to 1, and 1 << 20 is cut to the maximum. Each side is
    // limited by itself, so the 10 and the 2 beside them stay as they are.
    for (const Case c : {Case{1024, 1024, 1024, 1024}, Case{0, 0, 1, 1}, Case{-5, 10, 1, 10},
                         Case{1 << 20, 2, RenderTexture::kMaxSide, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const RenderTexture texture(c.width, c.height, 16);
        EXPECT_EQ(texture.Width(), c.wantWidth);
        EXPECT_EQ(texture.Height(), c.wantHeight);
        // Four bytes a pixel. The size is asserted first, since an empty buffer would pass the
        // check for zeros below.
        ASSERT_EQ(texture.Pixels().size(),
                  static_cast<std::size_t>(c.wantWidth) * c.wantHeight * 4);
        EXPECT_TRUE(std::all_of(texture.Pixels().begin(), texture.Pixels().end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
    const RenderTexture texture(8, 8, 16);
    EXPECT_EQ(texture.DepthBits(), 16);
    EXPECT_EQ(texture.Format(), RenderTextureFormat::ARGB32);
    EXPECT_FALSE(texture.Mipmapped()) << "a picture rewritten each frame builds no mip chain";
}

TEST(RenderTextureTest, AWriteMovesTheRevisionAndIsWhatItHolds) {
    RenderTexture texture(2, 1, 0);
    const std::uint64_t before = texture.Revision();
    std::span<std::uint8_t> bytes = texture.BeginWrite();
    // Two pixels of four bytes each.
    ASSERT_EQ(bytes.size(), 8u);
    // Fills the first pixel alone; the second must still read as zero. No call ends the write: the
    // bytes are visible in the image as soon as they are set.
    std::fill(bytes.begin(), bytes.begin() + 4, std::uint8_t{200});
    EXPECT_GT(texture.Revision(), before);
    EXPECT_EQ(texture.Image().At(0, 0), glm::u8vec4(200, 200, 200, 200));
    EXPECT_EQ(texture.Image().At(1, 0), glm::u8vec4(0, 0, 0, 0));
}

// A RawImage on its own object, drawn straight into a draw list.
class RawImageRenderTextureTest : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    std::vector<DrawList::Command> Draw() {
        DrawList list;
        image.Draw(list, ScreenRect{0, 0, 100, 50}, 1.0f, 1.0f);
        return list.Commands();
    }

    // The object can be created in a member initialiser because the rig is a base class and so is
    // complete before the members.
    UI::RawImage& image{*Create("Video").AddComponent<UI::RawImage>()};
    // Its size differs from the render texture's in both directions, so the sizes checked below
    // tell which of the two is in use.
    Texture2D picture{3, 5};
};

TEST_F(RawImageRenderTextureTest, DrawsTheRenderTextureInsteadOfItsTextureUntilCleared) {
    // Stays set while the render texture is shown, so the first half proves precedence and the
    // second half the way back.
    image.texture = &picture;
    auto video = std::make_shared<RenderTexture>(64, 32, 16);
    image.SetRenderTexture(video);
    auto commands = Draw();
    ASSERT_EQ(commands.size(), 1u);
    // The command refers to the very texture handed in, not to a copy of it.
    EXPECT_EQ(commands[0].texture.get(), video.get());
    EXPECT_EQ(image.WidthHints().preferred, 64.0f);
    EXPECT_EQ(image.HeightHints(0).preferred, 32.0f);

    image.SetRenderTexture(nullptr);
    commands = Draw();
    ASSERT_EQ(commands.size(), 1u);
    // The test still holds the render texture, so its address cannot have been reused and
    // comparing pointers is meaningful.
    EXPECT_NE(commands[0].texture.get(), video.get());
    EXPECT_EQ(commands[0].texture->Width(), 3) << "back to the texture";
    EXPECT_EQ(image.WidthHints().preferred, 3.0f);

    image.texture = nullptr;
    // With neither source set the image adds no command at all, rather than an untextured
    // rectangle.
    EXPECT_TRUE(Draw().empty());
}

} // namespace
