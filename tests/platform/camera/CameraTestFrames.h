#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

namespace CameraTest {

// Frame k of the generated clips is one flat grey, 20 + 20 k, so that a frame
// read back (even through a lossy codec) tells its index.
inline cv::Mat NumberedFrame(int index, cv::Size size = {160, 120}) {
    return cv::Mat(size, CV_8UC3, cv::Scalar::all(20 + 20 * index));
}

inline int IndexOf(const cv::Mat& frame) {
    const double grey = cv::mean(frame)[0];
    return static_cast<int>(std::lround((grey - 20.0) / 20.0));
}

// An MPEG-4 clip of `count` numbered frames at `fps`, through OpenCV's
// FFmpeg writer; false when the writer cannot make one.
inline bool WriteNumberedClip(const std::filesystem::path& file, int count, double fps) {
    cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG,
                           cv::VideoWriter::fourcc('m', 'p', '4', 'v'), fps, cv::Size(160, 120));
    if (!writer.isOpened())
        return false;
    for (int k = 0; k < count; ++k)
        writer.write(NumberedFrame(k));
    writer.release();
    return std::filesystem::file_size(file) > 0;
}

} // namespace CameraTest
