#include "platform/camera/V4l2CameraSource.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/camera/CameraFrames.h"

namespace Platform {

namespace {

constexpr int kAskedWidth = 640;
constexpr int kAskedHeight = 480;

// N of "/dev/videoN", or -1.
int DeviceIndex(std::string_view device) {
    constexpr std::string_view prefix = "/dev/video";
    if (!device.starts_with(prefix) || device.size() == prefix.size())
        return -1;
    int index = -1;
    const char* begin = device.data() + prefix.size();
    const char* end = device.data() + device.size();
    auto [next, ec] = std::from_chars(begin, end, index);
    return ec == std::errc() && next == end ? index : -1;
}

} // namespace

Engine::ErrorOr<std::unique_ptr<V4l2CameraSource>>
V4l2CameraSource::Open(const std::string& device) {
    const int index = DeviceIndex(device);
    if (index < 0)
        return Engine::Error("cannot open the camera " + device + ": expected /dev/videoN");
    cv::VideoCapture capture;
    if (!capture.open(index, cv::CAP_V4L2))
        return Engine::Error("cannot open the camera " + device);
    capture.set(cv::CAP_PROP_FRAME_WIDTH, kAskedWidth);
    capture.set(cv::CAP_PROP_FRAME_HEIGHT, kAskedHeight);
    // The driver may give another size than asked: the first picture says.
    cv::Mat first;
    if (!capture.read(first) || first.empty())
        return Engine::Error("cannot open the camera " + device + ": it gives no picture");
    double fps = capture.get(cv::CAP_PROP_FPS);
    if (!std::isfinite(fps) || fps < 1.0 || fps > 240.0)
        fps = 30.0;
    return std::unique_ptr<V4l2CameraSource>(
        new V4l2CameraSource(device, std::move(capture), first.size(), fps));
}

V4l2CameraSource::V4l2CameraSource(std::string name, cv::VideoCapture capture, cv::Size size,
                                   double fps)
    : m_Name(std::move(name)), m_Capture(std::move(capture)), m_Size(size), m_Clock(fps) {}

std::optional<cv::Mat> V4l2CameraSource::Next(double now) {
    const std::int64_t due = m_Clock.DueFrame(now);
    if (!m_Failure.empty() || due <= m_Given)
        return std::nullopt;
    m_Given = due;
    cv::Mat frame;
    if (!m_Capture.read(frame) || frame.empty()) {
        m_Failure = "the camera " + m_Name + " stopped giving pictures";
        return std::nullopt;
    }
    return CameraFrames::Fit(CameraFrames::AsBgr(frame), m_Size);
}

} // namespace Platform
