#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <opencv2/videoio.hpp>

#include "platform/camera/CameraSource.h"
#include "platform/camera/FrameClock.h"

namespace Platform {

// A video file (through OpenCV's FFmpeg backend) played at its own frame rate
// on the runtime's clock. Frames are decoded one after another only when they
// fall due, never ahead, so a run in virtual time sees the same frames at the
// same times whatever the machine's speed. After the last frame the source
// gives nothing new (the session keeps showing that frame).
class VideoFileCameraSource final : public CameraSource {
public:
    static Engine::ErrorOr<std::unique_ptr<VideoFileCameraSource>> Open(const std::string& path);

    const std::string& Name() const override { return m_Name; }
    cv::Size FrameSize() const override { return m_Size; }
    std::optional<cv::Mat> Next(double now) override;

    double FramesPerSecond() const { return m_Clock.Rate(); }
    // Whether the file has run out of frames.
    bool Ended() const { return m_Ended; }

private:
    VideoFileCameraSource(std::string name, cv::VideoCapture capture, cv::Mat first, double fps);

    std::string m_Name;
    cv::VideoCapture m_Capture;
    cv::Mat m_First; // decoded at open, proving the file plays
    cv::Size m_Size;
    FrameClock m_Clock;
    std::int64_t m_Given{-1}; // the index of the newest frame given
    bool m_Ended{false};
};

} // namespace Platform
