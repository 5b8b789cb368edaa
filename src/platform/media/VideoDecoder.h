#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "platform/engine/ErrorOr.h"

namespace Platform {

// Decodes the first video stream of a local file, frame by frame and in
// order, through FFmpeg. The file is read through our own file handle and
// nested opens (playlists, references to other files or URLs) are refused,
// so nothing but the named file is ever read. Only common movie containers
// (MP4/MOV family, Matroska/WebM, AVI) are accepted. One decoder is used by
// one thread at a time.
class VideoDecoder {
public:
    // Videos with a side beyond this are refused.
    static constexpr int kMaxSide = 8192;

    static Engine::ErrorOr<std::unique_ptr<VideoDecoder>> Open(const std::filesystem::path& path);

    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    int Width() const;
    int Height() const;
    double FramesPerSecond() const;
    // Frames the file announces, or as many as its duration holds; 0 when
    // unknown.
    std::int64_t FrameCount() const;

    // The time of the next frame in seconds after the first one, decoding it
    // when not yet decoded; no value at the end of the stream. A read or
    // decode fault gives the error once and ends the stream.
    Engine::ErrorOr<std::optional<double>> NextFrameTime();
    // Makes the frame NextFrameTime decoded the current one; false if none.
    bool TakeNext();
    // The index of the current frame (-1 before the first TakeNext) and its time.
    std::int64_t CurrentIndex() const;
    double CurrentTime() const;

    // Writes the current frame stretched to width x height as RGBA8 rows top
    // first (alpha 255); false without a current frame or for a buffer of
    // another size.
    bool ConvertCurrent(std::span<std::uint8_t> rgba, int width, int height);

private:
    struct State;
    explicit VideoDecoder(std::unique_ptr<State> state);

    std::unique_ptr<State> m_State;
};

} // namespace Platform
