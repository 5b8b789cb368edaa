/*
 * Decodes a whole MPEG stream held in memory by feeding it to mpg123 at once and draining the
 * samples in chunks. A format report sets the channels and rate, later reads append samples, and
 * the loop ends when the decoder has nothing left, the layout changes or damage appears. Once
 * decoding starts, a failure leaves the output empty.
 */
#include "platform/media/Mp3Decoder.h"

#include <fstream>
#include <memory>
#include <mutex>

#include <mpg123.h>

namespace Platform {

namespace {

// Frees the handle on each return path, early errors included.
struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

void InitOnce() {
    // mpg123_init is a no-op on current versions but required on older ones,
    // and must not race.
    static std::once_flag flag;
    std::call_once(flag, [] { mpg123_init(); });
}

// Returns a handle ready for mpg123_feed, or null with the error set. A failed creation leaves no
// handle to ask, so its reason comes from rc instead.
std::unique_ptr<mpg123_handle, HandleDeleter> OpenFeed(std::string& error) {
    int rc = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &rc));
    if (!handle) {
        error = std::string("MP3: ") + mpg123_plain_strerror(rc);
        return nullptr;
    }
    // Float output is forced because the read loop hands mpg123 a float buffer and divides its
    // byte counts by sizeof(float).
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    if (mpg123_open_feed(handle.get()) != MPG123_OK) {
        error = std::string("MP3: ") + mpg123_strerror(handle.get());
        return nullptr;
    }
    return handle;
}

} // namespace

bool Mp3Decoder::Decode(std::span<const std::uint8_t> bytes, DecodedAudio& out,
                        std::string& error) {
    out = {};
    InitOnce();
    auto handle = OpenFeed(error);
    if (!handle)
        return false;
    // Empty input skips the feed; the first read then yields nothing and the final check reports
    // that no frames were found.
    if (!bytes.empty() && mpg123_feed(handle.get(), bytes.data(), bytes.size()) != MPG123_OK) {
        error = std::string("MP3: ") + mpg123_strerror(handle.get());
        return false;
    }
    std::vector<float> chunk(16384);
    for (;;) {
        std::size_t done = 0;
        int rc = mpg123_read(handle.get(), chunk.data(), chunk.size() * sizeof(float), &done);
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            // A stream whose layout changes midway cannot be one clip; keep what
            // came in the first layout.
            if (out.channels != 0 && (out.channels != channels || out.sampleRate != rate))
                break;
            out.channels = channels;
            out.sampleRate = static_cast<int>(rate);
            continue;
        }
        if (rc != MPG123_OK && rc != MPG123_NEED_MORE && rc != MPG123_DONE) {
            if (out.samples.empty()) {
                error = std::string("MP3: ") + mpg123_strerror(handle.get());
                return false;
            }
            break; // damage after good audio: keep the good part
        }
        std::size_t count = done / sizeof(float);
        // Tested before appending, so the output never grows past the limit, not even by one
        // chunk.
        if (out.samples.size() + count > kMaxSamples) {
            error = "MP3: audio too long";
            out = {};
            return false;
        }
        out.samples.insert(out.samples.end(), chunk.begin(),
                           chunk.begin() + static_cast<long>(count));
        // All input was fed up front, so a request for more means the end. A last read that still
        // brought samples is kept and the loop runs once more.
        if (rc != MPG123_OK && done == 0)
            break;
    }
    if (out.channels <= 0 || out.sampleRate <= 0 || out.samples.empty()) {
        error = "MP3: no MPEG audio frames found";
        out = {};
        return false;
    }
    // Drops an incomplete last frame: 101 stereo samples make 50 frames, so 100 samples remain.
    out.samples.resize(out.Frames() * static_cast<std::size_t>(out.channels));
    return true;
}

// If the file cannot be opened, the output keeps its former contents, as Decode has not yet
// cleared it.
bool Mp3Decoder::DecodeFile(const std::filesystem::path& path, DecodedAudio& out,
                            std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path.string();
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    return Decode(bytes, out, error);
}

} // namespace Platform
