/*
 * Encodes generated pictures as PNG or JPEG, decodes them with PictureDecoder and checks size, row
 * order and colours. PNG must come back byte for byte, while JPEG is sampled at the four corners
 * within a tolerance. The failure tests pass damaged, cut or oversized input and expect an error
 * text and an empty picture. The last test goes through real files.
 */
#include "platform/media/PictureDecoder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestPictures.h"

using Platform::DecodedPicture;
using Platform::PictureDecoder;
using TestSupport::TestPictures;

namespace {

std::array<int, 4> Pixel(const DecodedPicture& picture, int x, int y) {
    // Rows follow each other without padding, four bytes per pixel. The cast makes the index
    // arithmetic run in size_t, not int. Nothing checks x and y, so they must lie inside the
    // picture.
    const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void ExpectNear(std::array<int, 4> actual, std::array<int, 4> expected, int tolerance,
                const std::string& where) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << where << " channel " << c;
}

struct RoundTrip {
    const char* name;
    bool png;
    int width, height;
};

class PictureRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The decoder must give the size of the file and rows top first: the test
// picture is red on top, blue below, with green added on the right.
TEST_P(PictureRoundTrip, KeepsSizeAndPutsTheTopRowFirst) {
    const RoundTrip& c = GetParam();
    const auto source = TestPictures::Quadrants(c.width, c.height);
    const auto file = c.png ? TestPictures::EncodePng(c.width, c.height, source)
                            : TestPictures::EncodeJpeg(c.width, c.height, source);
    EXPECT_EQ(PictureDecoder::Sniff(file),
              c.png ? PictureDecoder::Format::Png : PictureDecoder::Format::Jpeg);

    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(PictureDecoder::Decode(file, picture, error)) << error;
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    // Stops here on a wrong size, because the pixel reads below index the buffer directly.
    ASSERT_EQ(picture.rgba.size(), source.size());
    if (c.png) {
        EXPECT_EQ(picture.rgba, source); // lossless, byte for byte
        return;
    }
    // JPEG is lossy: sample away from the colour edges.
    const int tol = 40, w = c.width, h = c.height;
    // The four corners have four different colours, so a picture flipped vertically or mirrored
    // would fail.
    ExpectNear(Pixel(picture, 0, 0), {255, 0, 0, 255}, tol, "top left");
    ExpectNear(Pixel(picture, w - 1, 0), {255, 255, 0, 255}, tol, "top right");
    ExpectNear(Pixel(picture, 0, h - 1), {0, 0, 255, 255}, tol, "bottom left");
    ExpectNear(Pixel(picture, w - 1, h - 1), {0, 255, 255, 255}, tol, "bottom right");
}

// 33 and 17 are each one more than a multiple of 16, so the JPEG's last blocks are only partly
// used and the decoder has to crop them. The trailing lambda supplies the test names, which
// GoogleTest requires to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Formats, PictureRoundTrip,
    testing::Values(RoundTrip{"Png1x1", true, 1, 1}, RoundTrip{"PngOddSize", true, 7, 5},
                    RoundTrip{"PngWide", true, 64, 16}, RoundTrip{"Jpeg16x16", false, 16, 16},
                    RoundTrip{"JpegOddSize", false, 33, 17}, RoundTrip{"JpegTall", false, 24, 96}),
    [](const auto& param) { return std::string(param.param.name); });

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A JPEG whose frame header claims a size above the limit.
std::vector<std::uint8_t> JpegClaiming(int width, int height) {
    auto jpeg = TestPictures::QuadrantsJpeg(8, 8);
    // The bound keeps i + 8, the furthest byte written below, inside the buffer.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the two marker bytes come two bytes of length and one of precision, so height
            // starts at offset 5 and width at 7, both high byte first. 60000 is 0xEA60 and is
            // stored as EA 60. Only the header changes; the compressed data still describes 8x8
            // pixels.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            // Only the first frame header is patched.
            break;
        }
    return jpeg;
}

TEST(PictureDecoder, RejectsBytesThatAreNotAUsablePicture) {
    auto png = TestPictures::QuadrantsPng(32, 32);
    auto jpeg = TestPictures::QuadrantsJpeg(32, 32);
    auto corruptPng = png;
    corruptPng[png.size() / 2] ^= 0xFF; // breaks the compressed data's checksum
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* errorPart;
    } cases[] = {
        {"empty", {}, "empty"},
        {"html page", Bytes("<html><body>Not found</body></html>"), "not a JPEG or PNG"},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8), "PNG"},
        {"png cut in half", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2),
         "PNG"},
        {"png corrupted", corruptPng, "PNG"},
        {"jpeg header cut", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40), "JPEG"},
        {"jpeg claims 60000x60000", JpegClaiming(60000, 60000), "too large"},
    };
    // Errors are matched by a fragment, so their full wording may change as long as the fragment
    // stays.
    for (const Case& c : cases) {
        DecodedPicture picture;
        picture.width = 99; // must be cleared on failure
        std::string error;
        EXPECT_FALSE(PictureDecoder::Decode(c.bytes, picture, error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(picture.Empty()) << c.name;
    }
}

TEST(PictureDecoder, DecodesFilesByContentNotByName) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("brindle-picture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "really-a-png.jpg";
    const auto png = TestPictures::QuadrantsPng(4, 2);
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before DecodeFile opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    DecodedPicture picture;
    std::string error;
    EXPECT_TRUE(PictureDecoder::DecodeFile(path, picture, error)) << error;
    EXPECT_EQ(picture.width, 4);
    // Reuses the picture and error from the successful read, so the error text must be set by this
    // call.
    EXPECT_FALSE(PictureDecoder::DecodeFile(dir / "missing.png", picture, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // Reached even after a failed check, since the checks above are EXPECTs and do not leave the
    // test.
    std::filesystem::remove_all(dir);
}

} // namespace
