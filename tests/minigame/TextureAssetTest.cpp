/*
 * Turns picture files into textures and sprites and checks what a failed load leaves behind. The
 * fixture supplies the runtime, its log and the helpers that write files, so a test writes its
 * files first and then loads them by path.
 */
#include <string>

#include <gtest/gtest.h>

#include "minigame/KitRig.h"
#include "minigame/TextureAsset.h"

namespace {

using ZellerCasualGameKit::TextureAsset;

class PictureAssets : public TestSupport::RigTest<MinigameTests::KitRig> {};

TEST_F(PictureAssets, APngOrJpegReadsIntoATextureAndItsWholeSprite) {
    const auto jpeg = TestSupport::TestPictures::QuadrantsJpeg(16, 8);
    WriteResource("pictures/photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    struct Case {
        std::string path;
        int width;
        int height;
    };
    // WritePicture creates the PNG while this list is being built, so both files exist before the
    // loop body loads them.
    for (const Case& c : {Case{WritePicture("pictures/thumb.png", 6, 4), 6, 4},
                          Case{"pictures/photo.jpg", 16, 8}}) {
        TextureAsset& picture = Load<TextureAsset>(c.path);
        const Engine::Texture2D& texture = *picture.Texture();
        EXPECT_EQ(texture.Width(), c.width) << c.path;
        EXPECT_EQ(texture.Height(), c.height) << c.path;
        const Engine::UI::Sprite sprite = picture.AsSprite();
        EXPECT_EQ(sprite.texture.Get(), &texture);
        EXPECT_EQ(sprite.Size(), glm::vec2(c.width, c.height));
    }
    // Top left red, bottom right blue with green, as the quadrants are drawn.
    const Engine::Texture2D& png = *Load<TextureAsset>("pictures/thumb.png").Texture();
    EXPECT_GT(png.GetPixel(0, 0).r, 200);
    // In a 6 by 4 picture the last column is 5 and the last row is 3, so this reads the bottom
    // right corner, with row 0 at the top.
    EXPECT_GT(png.GetPixel(5, 3).b, 200);
    EXPECT_GT(png.GetPixel(5, 3).g, 200);
}

TEST_F(PictureAssets, AMissingOrBrokenPictureIsLoggedAndGivesNone) {
    WriteResource("pictures/text.png", "this is not a picture");
    for (const char* path : {"pictures/none.png", "pictures/text.png"}) {
        std::string error;
        EXPECT_EQ(runtime.GetAssets().Load<TextureAsset>(path, &error), nullptr) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(log->Contains(path)) << path;
    }
    // A null picture gives an empty sprite, so a caller may pass on a reference that was not set.
    EXPECT_FALSE(ZellerCasualGameKit::SpriteOf(nullptr));
}

} // namespace
