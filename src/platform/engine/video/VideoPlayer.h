#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/video/RenderTexture.h"

namespace Platform {
class VideoDecoder;
}

namespace Engine {

enum class VideoSource { VideoClip = 0, Url = 1 };
enum class VideoRenderMode { RenderTexture = 2 };

} // namespace Engine

template <> struct Engine::EnumInfo<Engine::VideoSource> {
    static constexpr EnumEntry entries[] = {{"VideoClip", 0}, {"Url", 1}};
};
template <> struct Engine::EnumInfo<Engine::VideoRenderMode> {
    static constexpr EnumEntry entries[] = {{"RenderTexture", 2}};
};

namespace Engine {

// Plays the video of a local file into a RenderTexture, on the runtime's
// clock: the playback time grows by each frame's scaled delta (so a time
// scale of 0 holds the picture, like the routines' waits it plays beside),
// starting with the frame after Play. At each Update the frames due by then
// are decoded in order and the newest is written into the target, stretched
// to its size. At the end the last frame stays, IsPlaying() turns false and
// the decoder is let go; with isLooping the video starts over instead. The
// clock stands still while the component is disabled or its object inactive.
// Only a file path is played (source Url); a missing or damaged file logs an
// error naming it and nothing plays.
class VideoPlayer final : public Component {
public:
    std::string url{};
    VideoSource source{VideoSource::Url};
    bool playOnAwake{true};
    bool isLooping{false};
    VideoRenderMode renderMode{VideoRenderMode::RenderTexture};

    VideoPlayer();
    ~VideoPlayer() override;

    void VisitFields(FieldVisitor& v) override;
    // Plays at once when playOnAwake is set and a file is named.
    void Awake() override;
    // Moves the playback clock on and writes the frame due now.
    void Update() override;

    // The picture the frames are written into; a frame already shown is
    // written into a new target at once.
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture);
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return m_Target; }

    // Starts from the first frame, or resumes after Pause. Opens `url` and
    // shows its first frame at once; false (with a log line) when it does not
    // open. Playing again after the end starts over.
    bool Play();
    // Holds the time and the picture; Play resumes.
    void Pause();
    // Rewinds to the start and lets the decoder go; the target keeps its picture.
    void Stop();

    bool IsPlaying() const { return m_Playing; }
    bool IsPaused() const { return m_Paused; }
    // Playback time in seconds.
    double Time() const { return m_Time; }
    // The index of the frame shown, -1 before the first.
    std::int64_t Frame() const { return m_Frame; }
    // The frames of the video, its rate and its picture size; 0 until it
    // has been opened once.
    std::int64_t FrameCount() const { return m_FrameCount; }
    double FrameRate() const { return m_FrameRate; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    bool Open();
    // Takes every frame due by `time` and writes the newest; true at the end.
    bool Advance(double time);
    void Show();
    void Finish();
    std::string Describe() const;

    std::shared_ptr<RenderTexture> m_Target{};
    std::unique_ptr<Platform::VideoDecoder> m_Decoder;
    double m_Time{0.0};
    double m_Length{0.0}; // known once the last frame has been reached
    long m_PlayFrame{-1}; // the runtime frame Play ran in: its delta is not played
    std::int64_t m_Frame{-1};
    std::int64_t m_FrameCount{0};
    double m_FrameRate{0.0};
    int m_Width{0};
    int m_Height{0};
    bool m_Playing{false};
    bool m_Paused{false};
};

} // namespace Engine
