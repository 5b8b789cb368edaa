#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <opencv2/videoio.hpp>

#include "platform/camera/CameraSource.h"

namespace Platform {

// A V4L2 camera ("/dev/videoN") through OpenCV, asked for 640 x 480. A
// thread of its own reads the pictures as the driver delivers them, so the
// main thread never waits for the camera: Next gives the newest picture when
// one has arrived since the last call. A failed read stops the source.
class V4l2CameraSource final : public CameraSource {
public:
    static Engine::ErrorOr<std::unique_ptr<V4l2CameraSource>> Open(const std::string& device);

    const std::string& Name() const override { return m_Name; }
    cv::Size FrameSize() const override { return m_Size; }
    std::optional<cv::Mat> Next(double now) override;
    std::string FailureText() const override;

    ~V4l2CameraSource() override;
    V4l2CameraSource(const V4l2CameraSource&) = delete;
    V4l2CameraSource& operator=(const V4l2CameraSource&) = delete;

private:
    V4l2CameraSource(std::string name, cv::VideoCapture capture, cv::Mat first);
    void Capture();

    std::string m_Name;
    cv::VideoCapture m_Capture; // the capture thread's alone once it runs
    cv::Size m_Size;

    mutable std::mutex m_Mutex;
    cv::Mat m_Newest;
    std::int64_t m_Arrived{0}; // pictures delivered so far
    std::int64_t m_Given{0};   // of those, the newest handed out
    std::string m_Failure;
    std::atomic<bool> m_Quit{false};
    std::thread m_Thread; // last: started once everything above exists
};

} // namespace Platform
