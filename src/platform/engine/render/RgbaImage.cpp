/*
 * Fills, reads and edits a tightly packed pixel array through bounds-checked access, and encodes
 * it as a PNG with libspng. The encoder writes to a temporary file, which takes the final name
 * only after the data has been flushed without error. Each failure returns through one helper that
 * records the reason if the caller asked for it.
 */
#include "platform/engine/render/RgbaImage.h"

#include <cstdio>
#include <memory>

#include <spng.h>

namespace Engine {

// Negative sizes become 0 before ByteSize is used, so the size cannot wrap and the buffer is
// simply empty.
RgbaImage::RgbaImage(int w, int h, glm::u8vec4 fill) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    pixels.resize(ByteSize());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

glm::u8vec4 RgbaImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    // Widened before multiplying so a large picture does not overflow int. In a picture 10 wide,
    // (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void RgbaImage::Set(int x, int y, glm::u8vec4 colour) {
    // Writes outside the picture are dropped, so callers need not clip.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

} // namespace

bool RgbaImage::WritePng(const std::filesystem::path& path, std::string* error) const {
    // The fields are public and can drift apart; the buffer must match the size given in the
    // header.
    if (Empty() || pixels.size() != ByteSize())
        return Fail(error, "cannot write an empty picture");
    // Written beside the target and renamed, so a reader never sees half a file.
    std::filesystem::path temp = path;
    temp += ".part";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temp.c_str(), "wb"));
    if (!file)
        return Fail(error, "cannot open " + temp.string() + " for writing");
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx)
        return Fail(error, "cannot create a PNG encoder");
    spng_set_png_file(ctx.get(), file.get());
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &header);
    int result = spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE);
    if (result != 0) {
        // Closed before removal, since some platforms refuse to delete an open file. The removal's
        // own error is ignored so that the encoder's reason is the one reported.
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return Fail(error, std::string("PNG encoding failed: ") + spng_strerror(result));
    }
    // The encoder holds the FILE pointer, so it goes first. The flush then brings out write errors
    // still hidden by buffering, such as a full disk.
    ctx.reset();
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return Fail(error, "cannot write " + temp.string());
    }
    file.reset();
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec)
        return Fail(error, "cannot rename to " + path.string() + ": " + ec.message());
    return true;
}

} // namespace Engine
