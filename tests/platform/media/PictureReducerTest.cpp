/*
 * Checks how PictureReducer picks a reduced size and how it fills the pixels. FitSize is tested
 * alone on a table of sizes, then Reduce is run on small pictures whose averages can be worked out
 * by hand, on a large quadrant picture, on a block with a very large sum and on a picture that
 * already fits.
 */
#include "platform/media/PictureReducer.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestPictures.h"

using Platform::DecodedPicture;
using Platform::PictureReducer;

namespace {

DecodedPicture Quadrants(int width, int height) {
    return {width, height, TestSupport::TestPictures::Quadrants(width, height)};
}

// Returns ints because bytes would be printed as characters when a comparison fails.
std::vector<int> PixelOf(const DecodedPicture& picture, int x, int y) {
    const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

struct Fit {
    int width, height, maxSide;
    int expectedWidth, expectedHeight;
};

// GoogleTest finds this function through the type's namespace and uses it to describe the
// parameter; without it a failure would show raw bytes.
void PrintTo(const Fit& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " within " << c.maxSide;
}

class PictureFit : public testing::TestWithParam<Fit> {};

TEST_P(PictureFit, LongSideBecomesTheLimitAndTheAspectIsKept) {
    const Fit& c = GetParam();
    int width = 0, height = 0;
    // The long side is scaled to the limit and the other side is rounded: 1000x3000 gives 1000 *
    // 2048 / 3000 = 682.67, so 683. 16384x2 would give 0.25 and is raised to 1, since a picture
    // needs at least one row.
    PictureReducer::FitSize(c.width, c.height, c.maxSide, width, height);
    EXPECT_EQ(width, c.expectedWidth);
    EXPECT_EQ(height, c.expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureFit,
                         testing::Values(Fit{640, 480, 2048, 640, 480},     // fits: unchanged
                                         Fit{2048, 100, 2048, 2048, 100},   // exactly the limit
                                         Fit{4096, 1000, 2048, 2048, 500},  // wide
                                         Fit{1000, 3000, 2048, 683, 2048},  // tall, rounded
                                         Fit{4000, 3000, 2048, 2048, 1536}, // a 12 MP photo
                                         Fit{16384, 2, 2048, 2048, 1}),     // never below 1
                         [](const testing::TestParamInfo<Fit>& c) {
                             // The name leaves out maxSide, so two rows with the same width and
                             // height would clash.
                             return std::to_string(c.param.width) + "x" +
                                    std::to_string(c.param.height);
                         });

// Each output pixel is the mean of the block it covers; a nearest-pixel pick
// or a transposed loop would give other values.
TEST(PictureReducer, AveragesTheBlockEachPixelCovers) {
    DecodedPicture picture{4, 2, std::vector<std::uint8_t>(4 * 2 * 4)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * 4 + x) * 4];
            p[0] = static_cast<std::uint8_t>(10 * x + 100 * y); // red varies in both directions
            p[1] = static_cast<std::uint8_t>(x < 2 ? 0 : 200);
            p[2] = 7;
            p[3] = static_cast<std::uint8_t>(y == 0 ? 255 : 0);
        }
    const DecodedPicture reduced = PictureReducer::Reduce(picture, 2);
    ASSERT_EQ(reduced.width, 2);
    ASSERT_EQ(reduced.height, 1);
    ASSERT_EQ(reduced.rgba.size(), 2u * 1 * 4);
    // This pixel covers a 2x2 block. Red is (0 + 10 + 100 + 110) / 4 = 55, and alpha is (255 + 255
    // + 0 + 0) / 4 = 127.5, rounded up to 128. For the next pixel red is (20 + 30 + 120 + 130) / 4
    // = 75.
    EXPECT_EQ(PixelOf(reduced, 0, 0), (std::vector<int>{55, 0, 7, 128}));
    EXPECT_EQ(PixelOf(reduced, 1, 0), (std::vector<int>{75, 200, 7, 128}));
}

TEST(PictureReducer, KeepsTheQuadrantsWhereTheyWere) {
    // The scale is exactly 5, so the colour edges at 1500 and 500 fall on block borders and no
    // block mixes two colours.
    const DecodedPicture reduced = PictureReducer::Reduce(Quadrants(3000, 1000), 600);
    ASSERT_EQ(reduced.width, 600);
    ASSERT_EQ(reduced.height, 200);
    EXPECT_EQ(PixelOf(reduced, 0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(PixelOf(reduced, 599, 0), (std::vector<int>{255, 255, 0, 255}));
    EXPECT_EQ(PixelOf(reduced, 0, 199), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(PixelOf(reduced, 599, 199), (std::vector<int>{0, 255, 255, 255}));
}

// One block of 4,105 x 4,105 white pixels sums past 32 bits; a narrow sum
// would wrap and give a dark pixel.
TEST(PictureReducer, AveragesABlockTooLargeForA32BitSum) {
    // 255 * 4105 * 4105 is 4,297,011,375, about two million above 2^32. A smaller side would no
    // longer reach the overflow.
    constexpr int side = 4105; // 255 x 4,105^2 > 2^32
    DecodedPicture picture{side, side, {}};
    picture.rgba.resize(static_cast<std::size_t>(side) * side * 4, 255);
    // Alpha gets its own value, so a mix-up between channels would show.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        picture.rgba[i] = 200;
    const DecodedPicture reduced = PictureReducer::Reduce(std::move(picture), 1);
    ASSERT_EQ(reduced.width, 1);
    ASSERT_EQ(reduced.height, 1);
    EXPECT_EQ(PixelOf(reduced, 0, 0), (std::vector<int>{255, 255, 255, 200}));
}

TEST(PictureReducer, LeavesAPictureThatFitsAsItIs) {
    const DecodedPicture picture = Quadrants(64, 48);
    // The long side equals the limit, the largest case that must stay untouched.
    const DecodedPicture kept = PictureReducer::Reduce(picture, 64);
    EXPECT_EQ(kept.width, 64);
    EXPECT_EQ(kept.height, 48);
    EXPECT_EQ(kept.rgba, picture.rgba);
}

} // namespace
