/*
 * Loads picture files through the asset store and checks the texture, the sprite and the material
 * made from them. The rig supplies a scratch folder, the runtime and its log, and each test writes
 * its own files there before loading them. Much of the checking is by address: a picture, its
 * sprite and a material naming the same file have to hold one texture, not equal copies.
 */
#include <string>

#include <gtest/gtest.h>

#include "AssetFilesRig.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/Scene3DTypes.h"

namespace {

using Engine::Material;
using Engine::TextureAsset;

class PictureAssets : public TestSupport::RigTest<AssetTests::AssetFilesRig> {};

TEST_F(PictureAssets, APngOrJpegReadsIntoATextureAndItsWholeSprite) {
    const auto jpeg = TestSupport::TestPictures::QuadrantsJpeg(16, 8);
    WriteResource("pictures/photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    struct Case {
        std::string path;
        int width;
        int height;
    };
    // WritePicture runs while the list is being built, so the PNG is on disk before the first pass
    // loads it.
    for (const Case& c : {Case{WritePicture("pictures/thumb.png", 6, 4), 6, 4},
                          Case{"pictures/photo.jpg", 16, 8}}) {
        TextureAsset& picture = Load<TextureAsset>(c.path);
        const Engine::Texture2D& texture = *picture.Texture();
        EXPECT_EQ(texture.Width(), c.width) << c.path;
        EXPECT_EQ(texture.Height(), c.height) << c.path;
        const Engine::UI::Sprite sprite = picture.AsSprite();
        EXPECT_EQ(sprite.texture.Get(), &texture);
        EXPECT_EQ(sprite.Size(), glm::vec2(c.width, c.height));
        ASSERT_TRUE(Engine::SpriteOf(&picture));
        EXPECT_EQ(Engine::SpriteOf(&picture)->texture.Get(), &texture);
    }
    // Top left red, bottom right blue with green, as the quadrants are drawn.
    const Engine::Texture2D& png = *Load<TextureAsset>("pictures/thumb.png").Texture();
    // Row 0 is the top row: in the 6 x 4 picture (0, 0) is the top left corner and (5, 3) the
    // bottom right one.
    EXPECT_GT(png.GetPixel(0, 0).r, 200);
    EXPECT_GT(png.GetPixel(5, 3).b, 200);
    EXPECT_GT(png.GetPixel(5, 3).g, 200);
}

TEST_F(PictureAssets, AMissingOrBrokenPictureIsLoggedAndGivesNone) {
    WriteResource("pictures/text.png", "this is not a picture");
    auto png = TestSupport::TestPictures::QuadrantsPng(8, 8);
    // Half a PNG still begins with the PNG signature, so this file gets further than the plain
    // text before it fails.
    WriteResource("pictures/cut.png", std::string(png.begin(), png.begin() + png.size() / 2));
    for (const char* path : {"pictures/none.png", "pictures/text.png", "pictures/cut.png"}) {
        std::string error;
        EXPECT_EQ(Assets().Load<TextureAsset>(path, &error), nullptr) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_TRUE(log->Contains(path)) << path;
    }
    EXPECT_FALSE(Engine::SpriteOf(nullptr));
}

// Materials read their main texture as a picture asset: whichever comes
// first, a material and a sprite of one file hold the very same texture.
TEST_F(PictureAssets, AMaterialAndAPictureOfOnePathShareOneTexture) {
    // The rig registers only the picture and sound loaders, so the material loader has to be added
    // before a Material is loaded.
    Engine::RegisterScene3DAssets(Assets());
    for (const bool materialFirst : {true, false}) {
        // Each pass needs file names of its own. Loaded assets are kept, so reusing the paths
        // would return the first pass's objects and the second load order would go untested.
        const std::string stem = materialFirst ? "first" : "second";
        const std::string picturePath = WritePicture("skins/" + stem + ".png");
        const std::string materialPath = WriteResource(
            "blocks/" + stem + ".material.json", R"({"mainTexture": ")" + picturePath + R"("})");
        const Material* material = nullptr;
        const TextureAsset* picture = nullptr;
        if (materialFirst) {
            material = &Load<Material>(materialPath);
            picture = &Load<TextureAsset>(picturePath);
        } else {
            picture = &Load<TextureAsset>(picturePath);
            material = &Load<Material>(materialPath);
        }
        // Checked first because two null textures would pass the comparison below.
        ASSERT_NE(material->MainTexture(), nullptr) << stem;
        EXPECT_EQ(material->MainTexture(), picture->Texture()) << stem;
        EXPECT_EQ(picture->AsSprite().texture.Get(), material->MainTexture().get()) << stem;
    }
}

TEST_F(PictureAssets, AMaterialWhosePictureIsBrokenNamesBothFiles) {
    Engine::RegisterScene3DAssets(Assets());
    WriteResource("skins/text.png", "not a picture");
    WriteResource("blocks/broken.material.json", R"({"mainTexture": "skins/text.png"})");
    std::string error;
    // The failure starts in the picture and has to travel up through the material: the error names
    // the material file as well as the field and path that could not be read.
    EXPECT_EQ(Assets().Load<Material>("blocks/broken.material.json", &error), nullptr);
    EXPECT_NE(error.find("broken.material.json"), std::string::npos) << error;
    EXPECT_NE(error.find("mainTexture 'skins/text.png'"), std::string::npos) << error;
}

} // namespace
