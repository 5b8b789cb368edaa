/*
 * Checks the conversion between the four image corners of a flat marker and its pose before the
 * camera. One test works out by hand what Solve must give for an upright picture, the next sends
 * chosen poses through Project and back through Solve, and the last feeds corners and a size that
 * admit no pose. Corners run top-left, top-right, bottom-right, bottom-left.
 */
#include <array>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/ar/MarkerPose.h"

namespace {

using Platform::ArPose;
using Platform::CameraIntrinsics;
using Platform::MarkerPose;

// The first test counts from the image centre, (320, 240): 420 - 320 = 100 px right and 240 - 190
// = 50 px up.
const CameraIntrinsics kCamera = CameraIntrinsics::FromFieldOfView({640, 480});

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MarkerPose, AnUprightPictureFacingTheCameraHasTheDocumentedAxesAndDepth) {
    // A 0.2 m square 200 px wide, its top edge higher in the frame (smaller
    // row) and centred 100 px right of and 50 px above the principal point.
    const float cx = 420.0f;
    const float cy = 190.0f;
    const std::array<cv::Point2f, 4> corners{
        cv::Point2f(cx - 100, cy - 100), cv::Point2f(cx + 100, cy - 100),
        cv::Point2f(cx + 100, cy + 100), cv::Point2f(cx - 100, cy + 100)};
    auto pose = MarkerPose::Solve(corners, 0.2f, 0.2f, kCamera);
    ASSERT_TRUE(pose);
    // By similar triangles the width in pixels is fx * width / depth, so depth = fx * 0.2 / 200.
    // An fx of 500 px would put the picture 0.5 m away.
    const float depth = static_cast<float>(kCamera.fx * 0.2 / 200.0);
    // Rows grow downwards but y grows upwards, so 50 px above the centre gives a positive y.
    ExpectNear(pose->position,
               {100.0f * depth / static_cast<float>(kCamera.fx),
                50.0f * depth / static_cast<float>(kCamera.fy), depth},
               1e-4f);
    ExpectNear(pose->rotation * glm::vec3(1, 0, 0), {1, 0, 0}, 1e-4f);  // along the width
    ExpectNear(pose->rotation * glm::vec3(0, 0, 1), {0, 1, 0}, 1e-4f);  // towards the top edge
    ExpectNear(pose->rotation * glm::vec3(0, 1, 0), {0, 0, -1}, 1e-4f); // out of the face
}

TEST(MarkerPose, PosesSurviveProjectionAndSolvingForSquaresAndRectangles) {
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::vec3 eulerDegrees;
        float width;
        float height;
    };
    const Case cases[] = {
        {"square tilted back", {0.05f, -0.02f, 0.6f}, {-30.0f, 0.0f, 0.0f}, 0.2f, 0.2f},
        {"square turned and rolled", {-0.1f, 0.05f, 0.8f}, {0.0f, 25.0f, 15.0f}, 0.15f, 0.15f},
        {"rectangle lying back", {0.0f, -0.1f, 0.5f}, {-50.0f, 10.0f, 0.0f}, 0.2f, 0.12f},
        {"tall rectangle", {0.08f, 0.0f, 0.7f}, {10.0f, -20.0f, 5.0f}, 0.1f, 0.25f},
    };
    // Upright, facing the camera, then the case's turn.
    const glm::quat upright =
        glm::quat_cast(glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArPose truth;
        truth.position = c.position;
        // The right-hand factor acts first: the marker is stood upright, then turned about the
        // camera's axes.
        truth.rotation = glm::quat(glm::radians(c.eulerDegrees)) * upright;
        const auto corners = MarkerPose::Project(truth, c.width, c.height, kCamera);
        auto solved = MarkerPose::Solve(corners, c.width, c.height, kCamera);
        ASSERT_TRUE(solved);
        ExpectNear(solved->position, truth.position, 1e-3f);
        // A quaternion and its negative are the same rotation, hence abs. The dot is the cosine of
        // half the angle between the two, so 0.9999 allows about 1.6 degrees.
        EXPECT_GT(std::abs(glm::dot(solved->rotation, truth.rotation)), 0.9999f);
    }
}

TEST(MarkerPose, DegenerateCornersGiveNoPose) {
    const std::array<cv::Point2f, 4> line{cv::Point2f(10, 10), cv::Point2f(20, 10),
                                          cv::Point2f(30, 10), cv::Point2f(40, 10)};
    EXPECT_FALSE(MarkerPose::Solve(line, 0.2f, 0.2f, kCamera));
    const std::array<cv::Point2f, 4> square{cv::Point2f(0, 0), cv::Point2f(10, 0),
                                            cv::Point2f(10, 10), cv::Point2f(0, 10)};
    // These corners are good; the zero width alone must be refused.
    EXPECT_FALSE(MarkerPose::Solve(square, 0.0f, 0.2f, kCamera));
}

} // namespace
