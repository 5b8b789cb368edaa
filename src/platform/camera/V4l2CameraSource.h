#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <opencv2/videoio.hpp>

#include "platform/camera/CameraSource.h"
#include "platform/camera/FrameClock.h"

namespace Platform {

// A V4L2 camera ("/dev/videoN") through OpenCV, asked for 640 x 480. A frame
// is read each time one falls due at the camera's own rate, so a read waits
// at most for the picture the driver is about to deliver. A failed read
// stops the source.
class V4l2CameraSource final : public CameraSource {
public:
    static Engine::ErrorOr<std::unique_ptr<V4l2CameraSource>> Open(const std::string& device);

    const std::string& Name() const override { return m_Name; }
    cv::Size FrameSize() const override { return m_Size; }
    std::optional<cv::Mat> Next(double now) override;
    std::string FailureText() const override { return m_Failure; }

private:
    V4l2CameraSource(std::string name, cv::VideoCapture capture, cv::Size size, double fps);

    std::string m_Name;
    cv::VideoCapture m_Capture;
    cv::Size m_Size;
    FrameClock m_Clock;
    std::int64_t m_Given{-1};
    std::string m_Failure;
};

} // namespace Platform
