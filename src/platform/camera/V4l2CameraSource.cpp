#include "platform/camera/V4l2CameraSource.h"

#include <charconv>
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
    return std::unique_ptr<V4l2CameraSource>(
        new V4l2CameraSource(device, std::move(capture), std::move(first)));
}

V4l2CameraSource::V4l2CameraSource(std::string name, cv::VideoCapture capture, cv::Mat first)
    : m_Name(std::move(name)), m_Capture(std::move(capture)), m_Size(first.size()),
      m_Newest(CameraFrames::AsBgr(first)), m_Arrived(1), m_Thread([this] { Capture(); }) {}

V4l2CameraSource::~V4l2CameraSource() {
    m_Quit = true;
    // A read returns within a frame interval of the camera.
    m_Thread.join();
}

void V4l2CameraSource::Capture() {
    while (!m_Quit) {
        // A fresh matrix each time: the one handed out may still be in use.
        cv::Mat frame;
        if (!m_Capture.read(frame) || frame.empty()) {
            std::lock_guard lock(m_Mutex);
            m_Failure = "the camera " + m_Name + " stopped giving pictures";
            return;
        }
        cv::Mat fitted = CameraFrames::Fit(CameraFrames::AsBgr(frame), m_Size);
        std::lock_guard lock(m_Mutex);
        m_Newest = std::move(fitted);
        ++m_Arrived;
    }
}

std::optional<cv::Mat> V4l2CameraSource::Next(double) {
    std::lock_guard lock(m_Mutex);
    if (!m_Failure.empty() || m_Arrived == m_Given)
        return std::nullopt;
    m_Given = m_Arrived;
    // The capture thread writes its next picture into a fresh matrix.
    return std::move(m_Newest);
}

std::string V4l2CameraSource::FailureText() const {
    std::lock_guard lock(m_Mutex);
    return m_Failure;
}

} // namespace Platform
