/*
 * Builds a pinhole camera model either from an assumed horizontal view angle or from a calibration
 * file, and fits it to the frame size in use. ReadFile checks the six numbers, builds the model at
 * the calibration's own size and hands it to ScaledTo, so the caller gets values in pixels of its
 * own frame. Matrix and VerticalFieldOfView then derive from whatever the fields hold. Angles are
 * degrees at the interface and radians inside.
 */
#include "platform/camera/CameraIntrinsics.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "platform/json/Json.h"

namespace Platform {

namespace {

// Degrees in one radian: multiplying by it gives degrees, dividing by it gives radians.
constexpr double kDegrees = 180.0 / std::numbers::pi;

Engine::ErrorOr<double> PositiveNumber(const nlohmann::ordered_json& json, const char* key,
                                       const std::string& path) {
    auto found = json.find(key);
    if (found == json.end() || !found->is_number())
        return Engine::Error(path + ": \"" + key + "\" must be a number");
    const double value = found->get<double>();
    // Zero is refused for every key, so a principal point on the frame's left or top edge is an
    // error too.
    if (!std::isfinite(value) || value <= 0.0)
        return Engine::Error(path + ": \"" + key + "\" must be above 0");
    return value;
}

} // namespace

CameraIntrinsics CameraIntrinsics::FromFieldOfView(cv::Size frame, double horizontalDegrees) {
    CameraIntrinsics intrinsics;
    intrinsics.size = frame;
    // Half the width over the tangent of half the angle: 640 pixels at 60 degrees give 320 /
    // tan(30°), about 554.3. The angle must lie strictly between 0 and 180.
    intrinsics.fx = frame.width / 2.0 / std::tan(horizontalDegrees / kDegrees / 2.0);
    intrinsics.fy = intrinsics.fx;
    intrinsics.cx = frame.width / 2.0;
    intrinsics.cy = frame.height / 2.0;
    return intrinsics;
}

Engine::ErrorOr<CameraIntrinsics> CameraIntrinsics::ReadFile(const std::string& path,
                                                             cv::Size frame) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Engine::Error("cannot read the camera intrinsics " + path);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    nlohmann::ordered_json json;
    if (auto parsed = Json::Parse(text, json); !parsed)
        return Engine::Error(path + ": " + parsed.ErrorText());
    if (!json.is_object())
        return Engine::Error(path + ": expected an object with fx, fy, cx, cy, width, height");
    double values[6]{};
    // The order here fixes which index of values each field takes below.
    const char* keys[6]{"fx", "fy", "cx", "cy", "width", "height"};
    for (int i = 0; i < 6; ++i) {
        auto value = PositiveNumber(json, keys[i], path);
        if (!value)
            return Engine::Error(value.ErrorText());
        values[i] = value.Value();
    }
    CameraIntrinsics calibrated;
    calibrated.fx = values[0];
    calibrated.fy = values[1];
    calibrated.cx = values[2];
    calibrated.cy = values[3];
    // Rounding can still reach zero (0.4 becomes 0), hence the second size check after
    // PositiveNumber.
    calibrated.size = cv::Size(static_cast<int>(std::lround(values[4])),
                               static_cast<int>(std::lround(values[5])));
    if (calibrated.size.width < 1 || calibrated.size.height < 1)
        return Engine::Error(path + ": \"width\" and \"height\" must be at least 1 pixel");
    return calibrated.ScaledTo(frame);
}

CameraIntrinsics CameraIntrinsics::ScaledTo(cv::Size frame) const {
    // Without a known size there is no ratio to scale by, and the division below would be by zero.
    if (size.width < 1 || size.height < 1 || frame == size)
        return *this;
    // Each axis has its own ratio: 1280 x 720 to 640 x 480 halves fx and cx but takes two thirds
    // of fy and cy.
    const double sx = static_cast<double>(frame.width) / size.width;
    const double sy = static_cast<double>(frame.height) / size.height;
    CameraIntrinsics scaled;
    scaled.fx = fx * sx;
    scaled.fy = fy * sy;
    scaled.cx = cx * sx;
    scaled.cy = cy * sy;
    scaled.size = frame;
    return scaled;
}

cv::Matx33d CameraIntrinsics::Matrix() const {
    return {fx, 0.0, cx, 0.0, fy, cy, 0.0, 0.0, 1.0};
}

double CameraIntrinsics::VerticalFieldOfView() const {
    if (fy <= 0.0)
        return 60.0;
    // The inverse of the focal length formula: 480 rows at fy 554.3 give about 46.8 degrees.
    return 2.0 * std::atan(size.height / 2.0 / fy) * kDegrees;
}

} // namespace Platform
