/*
 * Checks the mip chain of Texture2D: its sizes, the averaging from level to level, and when a
 * chain supplied by the caller is accepted. SetPixel changes level 0 only, and the smaller levels
 * follow once Apply is called. The last test covers Ref, which does not keep its texture alive.
 */
#include "platform/engine/Texture2D.h"

#include <gtest/gtest.h>

#include "platform/engine/Ref.h"
#include "support/TestPictures.h"

using Engine::Texture2D;

namespace {

TEST(Texture2D, MipChainRunsDownToOnePixelHalvingEachSide) {
    // The longer side sets the count: 300 runs 300, 150, 75, 37, 18, 9, 4, 2, 1, which is nine
    // levels.
    struct Case {
        int width, height, mips;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {256, 256, 9}, {300, 20, 9}, {1, 8, 4}, {5, 3, 3}};
    for (const Case& c : cases) {
        Texture2D texture(c.width, c.height);
        ASSERT_EQ(texture.MipCount(), c.mips) << c.width << "x" << c.height;
        for (int level = 0; level < c.mips; ++level) {
            // Halving rounds down, and the shorter side stays at 1 once it gets there: 300x20 at
            // level 5 is 9x1.
            const int w = std::max(1, c.width >> level), h = std::max(1, c.height >> level);
            EXPECT_EQ(texture.MipWidth(level), w);
            EXPECT_EQ(texture.MipHeight(level), h);
            EXPECT_EQ(texture.Pixels(level).size(), static_cast<std::size_t>(w) * h * 4);
        }
        EXPECT_EQ(texture.MipWidth(c.mips - 1), 1);
        EXPECT_EQ(texture.MipHeight(c.mips - 1), 1);
        // One level past the end reads as empty.
        EXPECT_TRUE(texture.Pixels(c.mips).empty());
    }
}

TEST(Texture2D, EachLevelAveragesTheLevelAbove) {
    // 2x2 of distinct colours: level 1 is their rounded average.
    std::vector<std::uint8_t> pixels = {0, 0,   0, 255, 100, 0, 0,  255,
                                        0, 200, 0, 255, 0,   0, 51, 255};
    Texture2D texture(2, 2, pixels);
    ASSERT_EQ(texture.MipCount(), 2);
    // Red is 100 / 4 = 25, green 200 / 4 = 50, and blue 51 / 4 = 12.75, rounded to 13.
    EXPECT_EQ(texture.GetPixel(0, 0, 1), glm::u8vec4(25, 50, 13, 255));

    // The quadrant picture averages to mid grey at the last level.
    Texture2D quadrants(64, 64, TestSupport::TestPictures::Quadrants(64, 64));
    const glm::u8vec4 last = quadrants.GetPixel(0, 0, quadrants.MipCount() - 1);
    // Each colour channel is full in half of the picture, so its mean is 127.5, rounded to 128.
    EXPECT_EQ(last, glm::u8vec4(128, 128, 128, 255));
    // Level 1 keeps the layout: top left red, bottom right blue + green.
    EXPECT_EQ(quadrants.GetPixel(0, 0, 1), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(quadrants.GetPixel(31, 31, 1), glm::u8vec4(0, 255, 255, 255));
}

TEST(Texture2D, PrebuiltChainIsUsedOnlyWhenItFits) {
    auto pixels = TestSupport::TestPictures::Quadrants(4, 4);
    auto chain = Texture2D::BuildMipChain(4, 4, pixels);
    // The chain leaves out level 0: a 4x4 picture has 2x2 and 1x1 below it, while MipCount also
    // counts the full size.
    ASSERT_EQ(chain.size(), 2u);
    chain[0][0] = 7; // marks the given chain
    EXPECT_EQ(Texture2D(4, 4, pixels, chain).GetPixel(0, 0, 1).r, 7);

    auto shortChain = chain;
    shortChain.pop_back();
    Texture2D rebuilt(4, 4, pixels, shortChain);
    EXPECT_EQ(rebuilt.MipCount(), 3);
    // 255 and not the marker 7 shows that the short chain was dropped as a whole and rebuilt from
    // the pixels.
    EXPECT_EQ(rebuilt.GetPixel(0, 0, 1).r, 255);

    // Level 0 of the wrong size becomes a blank picture rather than an overrun.
    Texture2D wrong(4, 4, std::vector<std::uint8_t>(10, 1));
    // 4 * 4 * 4 = 64 bytes are needed and only 10 were given.
    EXPECT_EQ(wrong.Pixels(0).size(), 64u);
    EXPECT_EQ(wrong.GetPixel(3, 3), glm::u8vec4(0, 0, 0, 0));
}

TEST(Texture2D, ApplyRebuildsMipsAndMovesTheRevision) {
    Texture2D texture(2, 2);
    const auto before = texture.Revision();
    texture.SetPixel(0, 0, {200, 200, 200, 200});
    texture.SetPixel(5, 5, {1, 1, 1, 1});                          // outside: ignored
    EXPECT_EQ(texture.GetPixel(0, 0, 1), glm::u8vec4(0, 0, 0, 0)); // not applied yet
    texture.Apply();
    EXPECT_GT(texture.Revision(), before);
    // One pixel of 200 among three zeros averages to 50.
    EXPECT_EQ(texture.GetPixel(0, 0, 1), glm::u8vec4(50, 50, 50, 50));
    // A 2x2 texture needs 16 bytes, so 3 are refused.
    EXPECT_FALSE(texture.SetPixels(std::vector<std::uint8_t>(3)));
    EXPECT_EQ(texture.GetPixel(-1, 0), glm::u8vec4(0, 0, 0, 0));
}

TEST(Texture2D, WeakHandleReadsEmptyOnceTheTextureIsGone) {
    auto texture = std::make_unique<Texture2D>(1, 1);
    Engine::Ref<Texture2D> handle(texture.get());
    EXPECT_EQ(handle.Get(), texture.get());
    texture.reset();
    // The handle must notice the deletion by itself, as nothing here resets it.
    EXPECT_FALSE(handle);
}

} // namespace
