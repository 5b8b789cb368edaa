#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <opencv2/core.hpp>

#include "platform/engine/ErrorOr.h"

namespace Platform {

// Where the camera-based AR session gets its pictures. A source is opened by
// its factory (an unopenable one is an error naming it) and then asked, once
// a frame on the main thread, for the picture due at the runtime's unscaled
// time. A source's clock starts at the first Next call.
class CameraSource {
public:
    virtual ~CameraSource() = default;

    // "/dev/videoN" opens that V4L2 device, an existing folder plays its
    // pictures, anything else is read as a video file.
    static Engine::ErrorOr<std::unique_ptr<CameraSource>> Open(std::string_view option);

    // What the source was opened from, for log lines.
    virtual const std::string& Name() const = 0;
    // The size of every frame the source gives.
    virtual cv::Size FrameSize() const = 0;
    // A new BGR frame when one has become due by `now` (seconds), else
    // nothing: at the end of a stream the last frame simply stays the newest.
    virtual std::optional<cv::Mat> Next(double now) = 0;
    // True once the source cannot give frames any more (a device gone, a
    // picture that does not decode); FailureText says why.
    virtual bool Failed() const { return !FailureText().empty(); }
    virtual std::string FailureText() const { return {}; }
};

} // namespace Platform
