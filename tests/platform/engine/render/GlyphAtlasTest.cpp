/*
 * Exercises the glyph atlas with the real default font: Find packs a glyph on first use and
 * returns the cached entry afterwards. When space runs out it returns null and the atlas reports
 * Full until Reset empties it.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "platform/engine/render/GlyphAtlas.h"

using namespace Engine;

namespace {

TEST(GlyphAtlasTest, CachesGlyphsWithoutOverlap) {
    auto font = RenderTestSupport::DefaultFont();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas(256);
    std::vector<AtlasGlyph> placed;
    for (char32_t c : std::u32string(U"AbΩλ€x")) {
        const AtlasGlyph* g = atlas.Find(*font, c, 24, false);
        ASSERT_NE(g, nullptr);
        EXPECT_GT(g->width, 0);
        placed.push_back(*g);
    }
    // A cache hit must leave the revision unchanged as well as the position.
    std::uint64_t revision = atlas.Revision();
    EXPECT_EQ(atlas.Find(*font, U'A', 24, false)->x, placed[0].x); // cached, not re-packed
    EXPECT_EQ(atlas.Revision(), revision);
    EXPECT_NE(atlas.Find(*font, U'A', 24, true), nullptr); // bold is its own entry
    EXPECT_EQ(atlas.GlyphCount(), placed.size() + 1);
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const AtlasGlyph& a = placed[i];
            const AtlasGlyph& b = placed[j];
            // Two boxes are apart when one ends before the other starts on at least one axis.
            // Touching edges are allowed.
            bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    // The bitmap was copied in: the glyph's box holds coverage.
    const AtlasGlyph& a = placed[0];
    int sum = 0;
    for (int y = a.y; y < a.y + a.height; ++y)
        for (int x = a.x; x < a.x + a.width; ++x)
            sum += atlas.Pixels()[static_cast<std::size_t>(y) * atlas.Size() + x];
    // Asks for at least the ink of ten fully covered pixels, so an empty box fails.
    EXPECT_GT(sum, 255 * 10);
}

TEST(GlyphAtlasTest, ReportsFullAndStartsAfreshOnReset) {
    auto font = RenderTestSupport::DefaultFont();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas(64);
    const AtlasGlyph* last = nullptr;
    // At size 40 only a few letters fit in 64 by 64. The loop ends right after the Find that
    // fails, which leaves last null.
    for (char32_t c = U'A'; c <= U'Z' && !atlas.Full(); ++c)
        last = atlas.Find(*font, c, 40, false);
    EXPECT_TRUE(atlas.Full());
    EXPECT_EQ(last, nullptr);
    atlas.Reset();
    EXPECT_FALSE(atlas.Full());
    EXPECT_EQ(atlas.GlyphCount(), 0u);
    EXPECT_NE(atlas.Find(*font, U'Z', 40, false), nullptr);
    // A glyph bigger than the whole atlas is refused, not written out of bounds.
    EXPECT_EQ(atlas.Find(*font, U'W', 200, false), nullptr);
}

} // namespace
