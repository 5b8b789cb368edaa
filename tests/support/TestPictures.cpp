/*
 * Paints a four-colour test image as raw RGBA bytes and encodes such bytes as PNG through libspng
 * or JPEG through TurboJPEG. Both encoders take tightly packed rows, the layout Quadrants
 * produces. They copy the library's buffer into a vector, release it, and throw when encoding
 * fails.
 */
#include "support/TestPictures.h"

#include <stdexcept>

#include <spng.h>
#include <turbojpeg.h>

namespace TestSupport {

std::vector<std::uint8_t> TestPictures::Quadrants(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Odd sizes give the spare column to the right and the spare row to the bottom: at
            // width 5, columns 0-1 are left and 2-4 right.
            const bool top = y < height / 2, right = x >= width / 2;
            p[0] = top ? 255 : 0;
            p[1] = right ? 255 : 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    return rgba;
}

std::vector<std::uint8_t> TestPictures::EncodePng(int width, int height,
                                                  const std::vector<std::uint8_t>& rgba) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    int rc = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    void* data = rc == 0 ? spng_get_png_buffer(ctx, &size, &rc) : nullptr;
    // The finished PNG buffer belongs to the caller, so it outlives the context and is released
    // with free below.
    spng_ctx_free(ctx);
    if (!data)
        throw std::runtime_error(std::string("PNG encode failed: ") + spng_strerror(rc));
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(data),
                                  static_cast<std::uint8_t*>(data) + size);
    free(data);
    return png;
}

std::vector<std::uint8_t> TestPictures::EncodeJpeg(int width, int height,
                                                   const std::vector<std::uint8_t>& rgba,
                                                   int quality) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The call is not told the buffer's size, so rgba must hold width x height x 4 bytes. 4:4:4
    // sampling keeps colour at full resolution, so the quadrant edges do not bleed.
    int rc = tjCompress2(handle, rgba.data(), width, width * 4, height, TJPF_RGBA, &out, &size,
                         TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    std::vector<std::uint8_t> jpeg;
    if (rc == 0)
        jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    // Thrown only after the buffer and handle are released, so a failure leaks neither.
    if (rc != 0)
        throw std::runtime_error("JPEG encode failed");
    return jpeg;
}

} // namespace TestSupport
