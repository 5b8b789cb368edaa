/*
 * Turns JPEG or PNG bytes into tightly packed RGBA pixels, choosing the decoder by the leading
 * bytes. Both decoders follow the same order: read the header, check the size, allocate, decode,
 * and fill the output last. A picture that fails inside either one therefore leaves the output
 * empty, with the reason in the error text.
 */
#include "platform/media/PictureDecoder.h"

#include <cstring>
#include <fstream>
#include <memory>

#include <spng.h>
#include <turbojpeg.h>

namespace Platform {

namespace {

// Bounds each side and also the area, since two allowed sides can still make too many pixels:
// 16384x4096 is exactly the limit of 67,108,864 and passes, while 16384x4097 is refused. At four
// bytes a pixel this caps the output at 256 MiB.
bool CheckSize(const char* format, long width, long height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = std::string(format) + ": picture has no pixels";
        return false;
    }
    if (width > PictureDecoder::kMaxDimension || height > PictureDecoder::kMaxDimension ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
            PictureDecoder::kMaxPixels) {
        error = std::string(format) + ": picture too large (" + std::to_string(width) + "x" +
                std::to_string(height) + ")";
        return false;
    }
    return true;
}

// TurboJPEG handles are plain void pointers, so the deleter takes one and the owner is a
// unique_ptr to void.
struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

} // namespace

// Lengths are tested before any byte is read, so input shorter than a signature is Unknown.
PictureDecoder::Format PictureDecoder::Sniff(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0)
        return Format::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return Format::Jpeg;
    return Format::Unknown;
}

bool PictureDecoder::Decode(std::span<const std::uint8_t> bytes, DecodedPicture& out,
                            std::string& error) {
    switch (Sniff(bytes)) {
    case Format::Jpeg:
        return DecodeJpeg(bytes, out, error);
    case Format::Png:
        return DecodePng(bytes, out, error);
    case Format::Unknown:
        break;
    }
    // Neither decoder has run at this point, so the output still holds what the caller passed in.
    error = bytes.empty() ? "picture is empty" : "not a JPEG or PNG picture";
    return false;
}

bool PictureDecoder::DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedPicture& out,
                                std::string& error) {
    out = {};
    // The decoder takes its length as unsigned long, which is 32 bits on Windows; a longer input
    // would be cut short by the casts below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(~0ul)) {
        error = "JPEG: empty input";
        return false;
    }
    std::unique_ptr<void, TjDeleter> handle(tjInitDecompress());
    if (!handle) {
        error = "JPEG: decoder could not start";
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // Reads only the header, so the size can be judged before pixel memory is taken.
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                            &width, &height, &subsampling, &colourspace) != 0) {
        error = std::string("JPEG: ") + tjGetErrorStr2(handle.get());
        return false;
    }
    if (!CheckSize("JPEG", width, height, error))
        return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // TJFLAG_STOPONWARNING is not set: a slightly damaged file (extra bytes, a
    // premature end inside the last scan) still gives a usable picture.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                      pixels.data(), width, width * 4, height, TJPF_RGBA,
                      TJFLAG_ACCURATEDCT) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING) {
        error = std::string("JPEG: ") + tjGetErrorStr2(handle.get());
        return false;
    }
    out.width = width;
    out.height = height;
    out.rgba = std::move(pixels);
    return true;
}

bool PictureDecoder::DecodePng(std::span<const std::uint8_t> bytes, DecodedPicture& out,
                               std::string& error) {
    out = {};
    std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(0));
    if (!ctx) {
        error = "PNG: decoder could not start";
        return false;
    }
    // Ancillary chunks (text, ICC profiles) are capped so a hostile file cannot
    // make the decoder hold large buffers.
    spng_set_chunk_limits(ctx.get(), 1u << 20, 4u << 20);
    // Set before the header is read, so libspng itself refuses an oversized side; CheckSize then
    // adds the limit on the area.
    spng_set_image_limits(ctx.get(), kMaxDimension, kMaxDimension);
    int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    // Each step runs only if the one before succeeded, so rc holds the first failure for the
    // message.
    if (rc == 0)
        rc = spng_get_ihdr(ctx.get(), &ihdr);
    if (rc != 0) {
        error = std::string("PNG: ") + spng_strerror(rc);
        return false;
    }
    if (!CheckSize("PNG", ihdr.width, ihdr.height, error))
        return false;
    std::size_t size = 0;
    rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    // The decoder's own size must equal four bytes per pixel, the layout DecodedPicture promises.
    // The cast widens the product first, as 32-bit arithmetic could wrap.
    if (rc == 0 && size != static_cast<std::size_t>(ihdr.width) * ihdr.height * 4)
        rc = SPNG_EOVERFLOW;
    std::vector<std::uint8_t> pixels;
    if (rc == 0) {
        pixels.resize(size);
        // The RGBA8 format converts palette, grey and 16-bit pictures alike. SPNG_DECODE_TRNS
        // applies the transparency chunk; without it, pictures that rely on that chunk would come
        // out opaque.
        rc = spng_decode_image(ctx.get(), pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    }
    if (rc != 0) {
        error = std::string("PNG: ") + spng_strerror(rc);
        return false;
    }
    out.width = static_cast<int>(ihdr.width);
    out.height = static_cast<int>(ihdr.height);
    out.rgba = std::move(pixels);
    return true;
}

// The file's extension plays no part, so a PNG named .jpg still decodes.
bool PictureDecoder::DecodeFile(const std::filesystem::path& path, DecodedPicture& out,
                                std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path.string();
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    return Decode(bytes, out, error);
}

} // namespace Platform
