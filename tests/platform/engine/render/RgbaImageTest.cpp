/*
 * Checks that an image written as PNG comes back unchanged and that failures are returned as false
 * with a message. The round trip writes through the image class but decodes with libspng directly,
 * so a mistake in the writer cannot be hidden by a matching one in a reader of its own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <spng.h>

#include "platform/engine/render/RgbaImage.h"

using namespace Engine;

namespace {

std::filesystem::path TempPath(const char* name) {
    // The process id keeps test processes that run at the same time from writing to each other's
    // files.
    return std::filesystem::temp_directory_path() /
           (std::string("brindle-render-") + std::to_string(::getpid()) + "-" + name);
}

RgbaImage DecodePng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr header{};
    RgbaImage image;
    std::size_t size = 0;
    if (spng_get_ihdr(ctx, &header) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        image = RgbaImage(static_cast<int>(header.width), static_cast<int>(header.height));
        // The RGBA8 output takes four bytes per pixel, 60 for the 5 x 3 image, and the image was
        // just sized from the header to hold them. A failed decode gives an empty image, which the
        // size checks then reject.
        if (spng_decode_image(ctx, image.pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0)
            image = {};
    }
    spng_ctx_free(ctx);
    return image;
}

TEST(RgbaImageTest, PngRoundTripKeepsEveryPixel) {
    RgbaImage image(5, 3, {10, 20, 30, 255});
    image.Set(4, 2, {255, 0, 128, 64});
    // The colour has to survive an alpha of 0, so premultiplying on the way would fail here.
    image.Set(0, 0, {1, 2, 3, 0});
    image.Set(9, 9, {1, 1, 1, 1}); // outside: ignored
    auto path = TempPath("roundtrip.png");
    std::string error;
    ASSERT_TRUE(image.WritePng(path, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
    RgbaImage back = DecodePng(path);
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, image.pixels);
    std::filesystem::remove(path);
}

TEST(RgbaImageTest, WriteFailuresAreReportedNotThrown) {
    std::string error;
    EXPECT_FALSE(RgbaImage().WritePng(TempPath("empty.png"), &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(RgbaImage(2, 2).WritePng("/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir"), std::string::npos);
    EXPECT_EQ(RgbaImage(2, 2).At(-1, 0), glm::u8vec4(0, 0, 0, 0));
}

} // namespace
