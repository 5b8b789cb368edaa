/*
 * Plays a video file against the caller's clock. Open decodes the first frame to prove the file
 * works and to fix the frame size, and takes the rate from the file. Next asks the clock which
 * frame is due and moves the capture forward to it, so m_Given must stay equal to the index of the
 * last frame taken from the capture.
 */
#include "platform/camera/VideoFileCameraSource.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "platform/camera/CameraFrames.h"

namespace Platform {

namespace {

constexpr double kDefaultFps = 30.0;

// A rate that is not finite or lies outside 1 to 240 is replaced: a reported 0 becomes 30, while
// 23.976 is kept.
double UsableFps(double fps) {
    return std::isfinite(fps) && fps >= 1.0 && fps <= 240.0 ? fps : kDefaultFps;
}

} // namespace

Engine::ErrorOr<std::unique_ptr<VideoFileCameraSource>>
VideoFileCameraSource::Open(const std::string& path) {
    // Receives any file system error in place of an exception; a folder or missing path is refused
    // before the decoder is tried.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return Engine::Error("cannot open the camera video " + path + ": no such file");
    cv::VideoCapture capture;
    if (!capture.open(path, cv::CAP_FFMPEG))
        return Engine::Error("cannot open the camera video " + path + ": not a video");
    cv::Mat first;
    if (!capture.read(first) || first.empty())
        return Engine::Error("cannot open the camera video " + path + ": no frame decodes");
    const double fps = UsableFps(capture.get(cv::CAP_PROP_FPS));
    return std::unique_ptr<VideoFileCameraSource>(
        new VideoFileCameraSource(path, std::move(capture), CameraFrames::AsBgr(first), fps));
}

VideoFileCameraSource::VideoFileCameraSource(std::string name, cv::VideoCapture capture,
                                             cv::Mat first, double fps)
    : m_Name(std::move(name)), m_Capture(std::move(capture)), m_First(std::move(first)),
      m_Size(m_First.size()), m_Clock(fps) {}

std::optional<cv::Mat> VideoFileCameraSource::Next(double now) {
    const std::int64_t due = m_Clock.DueFrame(now);
    if (m_Ended || due <= m_Given)
        return std::nullopt;
    std::optional<cv::Mat> newest;
    // Open has already taken frame 0 from the capture, so it counts as given here without another
    // read.
    if (m_Given < 0) {
        m_Given = 0;
        newest = std::move(m_First);
        m_First = cv::Mat();
    }
    // Frames passed over (a runtime slower than the video) are still decoded
    // in order; only the newest is converted and given.
    while (m_Given < due) {
        // With frame 2 given and 5 due, frames 3 and 4 are only grabbed and 5 is read in full.
        const bool last = m_Given + 1 == due;
        cv::Mat frame;
        const bool decoded = last ? m_Capture.read(frame) && !frame.empty() : m_Capture.grab();
        // The end of the file and a frame that does not decode are treated alike: m_Ended stays
        // set and later calls return before touching the capture.
        if (!decoded) {
            m_Ended = true;
            break;
        }
        ++m_Given;
        if (last)
            newest = CameraFrames::Fit(CameraFrames::AsBgr(frame), m_Size);
    }
    return newest;
}

} // namespace Platform
