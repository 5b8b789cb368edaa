#include "platform/ar/MarkerPose.h"

#include <cmath>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <opencv2/calib3d.hpp>

namespace Platform {

namespace {

// The picture's corners in its own frame: x right, y towards the top edge,
// z out of the face; the order IPPE's square solver expects.
std::vector<cv::Point3f> PictureCorners(float width, float height) {
    const float x = width / 2.0f;
    const float y = height / 2.0f;
    return {{-x, y, 0.0f}, {x, y, 0.0f}, {x, -y, 0.0f}, {-x, -y, 0.0f}};
}

// OpenCV's camera axes to the engine's: y flips.
glm::vec3 ToEngine(const cv::Vec3d& v) {
    return {static_cast<float>(v[0]), static_cast<float>(-v[1]), static_cast<float>(v[2])};
}

// The mean distance in pixels between the corners and where a pose puts them.
double ReprojectionError(const std::vector<cv::Point3f>& object,
                         const std::vector<cv::Point2f>& image, const CameraIntrinsics& intrinsics,
                         const cv::Mat& rvec, const cv::Mat& tvec) {
    std::vector<cv::Point2f> projected;
    cv::projectPoints(object, rvec, tvec, intrinsics.Matrix(), cv::noArray(), projected);
    double sum = 0.0;
    for (std::size_t i = 0; i < image.size(); ++i)
        sum += cv::norm(projected[i] - image[i]);
    return sum / static_cast<double>(image.size());
}

// A flat picture seen from afar has two poses that fit its corners almost
// equally well (mirrored about the line of sight). The better fit wins when it
// is clearly better; when the two are within corner noise, the one facing the
// camera more squarely does, which is how a picture is usually held.
std::size_t Choose(const std::vector<cv::Mat>& rotations, const std::vector<double>& errors) {
    constexpr double kNoisePixels = 0.25;
    if (rotations.size() < 2 || errors[1] - errors[0] > kNoisePixels)
        return 0;
    auto facing = [&rotations](std::size_t i) {
        cv::Matx33d rotation;
        cv::Rodrigues(rotations[i], rotation);
        return -rotation(2, 2); // the face's normal against the optical axis
    };
    return facing(1) > facing(0) ? 1 : 0;
}

cv::Vec3d ToOpenCv(const glm::vec3& v) {
    return {v.x, -v.y, v.z};
}

} // namespace

std::optional<ArPose> MarkerPose::Solve(const std::array<cv::Point2f, 4>& corners, float width,
                                        float height, const CameraIntrinsics& intrinsics) {
    if (!(width > 0.0f) || !(height > 0.0f))
        return std::nullopt;
    const std::vector<cv::Point3f> object = PictureCorners(width, height);
    const std::vector<cv::Point2f> image(corners.begin(), corners.end());
    const bool square = std::abs(width - height) <= 1e-6f * width;
    std::vector<cv::Mat> rotations;
    std::vector<cv::Mat> translations;
    std::vector<double> errors;
    try {
        cv::solvePnPGeneric(object, image, intrinsics.Matrix(), cv::noArray(), rotations,
                            translations, false,
                            square ? cv::SOLVEPNP_IPPE_SQUARE : cv::SOLVEPNP_IPPE, cv::noArray(),
                            cv::noArray(), errors);
    } catch (const cv::Exception&) {
        return std::nullopt; // degenerate corners
    }
    if (rotations.empty() || errors.size() != rotations.size())
        return std::nullopt;
    // IPPE's closed form is loose for a picture seen nearly square on; a few
    // Levenberg-Marquardt steps from each candidate settle it.
    for (std::size_t i = 0; i < rotations.size(); ++i) {
        cv::solvePnPRefineLM(object, image, intrinsics.Matrix(), cv::noArray(), rotations[i],
                             translations[i]);
        errors[i] = ReprojectionError(object, image, intrinsics, rotations[i], translations[i]);
    }
    if (rotations.size() > 1 && errors[1] < errors[0]) {
        std::swap(rotations[0], rotations[1]);
        std::swap(translations[0], translations[1]);
        std::swap(errors[0], errors[1]);
    }
    const std::size_t chosen = Choose(rotations, errors);
    const cv::Vec3d rvec(rotations[chosen]);
    const cv::Vec3d tvec(translations[chosen]);
    if (!std::isfinite(tvec[2]) || tvec[2] <= 0.0)
        return std::nullopt;
    cv::Matx33d rotation;
    cv::Rodrigues(rvec, rotation);
    // The picture's axes in OpenCV's camera frame are the rotation's columns;
    // the pose's x is the picture's width, its y the face normal, its z the
    // picture's up.
    const cv::Vec3d right(rotation(0, 0), rotation(1, 0), rotation(2, 0));
    const cv::Vec3d up(rotation(0, 1), rotation(1, 1), rotation(2, 1));
    const cv::Vec3d normal(rotation(0, 2), rotation(1, 2), rotation(2, 2));
    const glm::mat3 axes(ToEngine(right), ToEngine(normal), ToEngine(up));
    ArPose pose;
    pose.position = ToEngine(tvec);
    pose.rotation = glm::normalize(glm::quat_cast(axes));
    return pose;
}

std::array<cv::Point2f, 4> MarkerPose::Project(const ArPose& pose, float width, float height,
                                               const CameraIntrinsics& intrinsics) {
    const glm::mat3 axes = glm::mat3_cast(pose.rotation);
    const float x = width / 2.0f;
    const float z = height / 2.0f;
    const glm::vec2 local[4] = {{-x, z}, {x, z}, {x, -z}, {-x, -z}};
    std::array<cv::Point2f, 4> corners{};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 world = pose.position + axes[0] * local[i].x + axes[2] * local[i].y;
        const cv::Vec3d camera = ToOpenCv(world);
        corners[static_cast<std::size_t>(i)] =
            cv::Point2f(static_cast<float>(intrinsics.fx * camera[0] / camera[2] + intrinsics.cx),
                        static_cast<float>(intrinsics.fy * camera[1] / camera[2] + intrinsics.cy));
    }
    return corners;
}

} // namespace Platform
