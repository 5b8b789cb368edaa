/*
 * Checks how a camera turns viewport and screen points into rays and world points into view
 * coordinates. The fixture registers a screen size, which gives the cameras their aspect, and
 * places each camera from a position, a forward and an up direction. Viewport points run from (0,
 * 0) at the bottom left to (1, 1) at the top right, while screen points are in pixels from the top
 * left. A table of ray cases drives one parameterised test, which also projects a point on each
 * ray back.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "Scene3DRig.h"
#include "platform/engine/ui/ScreenSize.h"

using namespace Engine;
using Scene3DTests::Facing;

namespace {

constexpr float Aspect = 1080.0f / 1920.0f;

::testing::AssertionResult Close(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    if (glm::all(glm::epsilonEqual(actual, expected, tolerance)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class CameraTest : public TestSupport::RigTest<Scene3DTests::Scene3DRig> {
protected:
    // This runs in the constructor, so the size is in place before a test creates a camera.
    CameraTest() { runtime.Services().Set(std::make_unique<UI::ScreenSize>()); } // 1080 x 1920

    Camera& Place(bool orthographic, glm::vec3 position, glm::vec3 forward, glm::vec3 up) {
        Camera& camera = *Create("Camera").AddComponent<Camera>();
        camera.orthographic = orthographic;
        camera.orthographicSize = 5.0f;
        // With 90 degrees the half angle is 45 and its tangent 1, so a perspective view is as high
        // above its centre as it is far away, which keeps the expected values simple.
        camera.fieldOfView = 90.0f;
        camera.nearClipPlane = 0.3f;
        camera.GetTransform().localPosition = position;
        camera.GetTransform().localRotation = Facing(forward, up);
        return camera;
    }
};

struct RayCase {
    const char* name;
    bool orthographic;
    glm::vec3 position, forward, up;
    glm::vec2 viewport;
    glm::vec3 origin, direction;
};

// With the size of 5 set in Place this is 5 x 0.5625 = 2.8125. It has to stay above the table:
// objects in one file are initialised in order, and the rows read it.
const float HalfWidth = 5.0f * Aspect;
const float NearHalfHeight = 0.3f; // tan(45 degrees) at the near plane
// Each origin lies on the near plane, not at the camera: from z -10 looking along +z it is -10 +
// 0.3 = -9.7.
const RayCase RayCases[] = {
    {"OrthographicCentre",
     true,
     {0, 0, -10},
     {0, 0, 1},
     {0, 1, 0},
     {0.5f, 0.5f},
     {0, 0, -9.7f},
     {0, 0, 1}},
    {"OrthographicTopRight",
     true,
     {0, 0, -10},
     {0, 0, 1},
     {0, 1, 0},
     {1, 1},
     {HalfWidth, 5, -9.7f},
     {0, 0, 1}},
    {"OrthographicBottomLeft",
     true,
     {1, 2, -10},
     {0, 0, 1},
     {0, 1, 0},
     {0, 0},
     {1 - HalfWidth, -3, -9.7f},
     {0, 0, 1}},
    // Looking down with +z up the screen: +x stays to the right.
    {"OrthographicLookingDown",
     true,
     {0, 10, 0},
     {0, -1, 0},
     {0, 0, 1},
     {1, 0.5f},
     {HalfWidth, 9.7f, 0},
     {0, -1, 0}},
    {"OrthographicLookingDownTop",
     true,
     {0, 10, 0},
     {0, -1, 0},
     {0, 0, 1},
     {0.5f, 1},
     {0, 9.7f, 5},
     {0, -1, 0}},
    // Turned to look along +x: the screen's right is -z.
    {"OrthographicTurned",
     true,
     {0, 0, 0},
     {1, 0, 0},
     {0, 1, 0},
     {1, 0.5f},
     {0.3f, 0, -HalfWidth},
     {1, 0, 0}},
    {"PerspectiveCentre",
     false,
     {0, 0, 0},
     {0, 0, 1},
     {0, 1, 0},
     {0.5f, 0.5f},
     {0, 0, 0.3f},
     {0, 0, 1}},
    {"PerspectiveTopEdge",
     false,
     {0, 0, 0},
     {0, 0, 1},
     {0, 1, 0},
     {0.5f, 1},
     {0, NearHalfHeight, 0.3f},
     glm::normalize(glm::vec3(0, 1, 1))},
    {"PerspectiveRightEdge",
     false,
     {0, 0, 0},
     {0, 0, 1},
     {0, 1, 0},
     {1, 0.5f},
     {NearHalfHeight * Aspect, 0, 0.3f},
     glm::normalize(glm::vec3(Aspect, 0, 1))},
};

class ViewportRays : public CameraTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(ViewportRays, StartOnTheNearPlaneThroughThePoint) {
    const RayCase& c = GetParam();
    Camera& camera = Place(c.orthographic, c.position, c.forward, c.up);
    Ray ray = camera.ViewportPointToRay(c.viewport);
    EXPECT_TRUE(Close(ray.origin, c.origin));
    EXPECT_TRUE(Close(ray.direction, c.direction));
    // And back: a point along the ray lands on the same viewport point.
    glm::vec3 back = camera.WorldToViewportPoint(ray.GetPoint(4.0f));
    // The third coordinate is the depth along the camera's forward axis, not the distance along
    // the ray. An orthographic ray gives 4.3; the perspective top edge ray leans by 45 degrees and
    // gives 0.3 + 4 x 0.707, about 3.13.
    EXPECT_TRUE(Close(back, {c.viewport, 0.3f + 4.0f * glm::dot(ray.direction, c.forward)}, 1e-3f));
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ViewportRays, ::testing::ValuesIn(RayCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CameraTest, TheOrthographicSizeIsHalfTheViewsHeightAtTheScreensAspect) {
    Camera& camera = Place(true, {0, 0, -10}, {0, 0, 1}, {0, 1, 0});
    EXPECT_FLOAT_EQ(camera.Aspect(), Aspect);
    struct Case {
        float size;
        glm::vec3 world;
        glm::vec2 ndc;
    };
    // At size 5 a point 5 up is on the top edge, 1; at size 10 the same point is only half way,
    // 0.5.
    const Case cases[] = {
        {5, {0, 5, 0}, {0, 1}},
        {5, {5 * Aspect, -5, 3}, {1, -1}},
        {10, {0, 5, 0}, {0, 0.5f}}, // zooming out halves everything
        {10, {-5 * Aspect, 0, 0}, {-0.5f, 0}},
    };
    for (const Case& c : cases) {
        camera.orthographicSize = c.size;
        glm::vec4 clip = camera.ProjectionMatrix() * camera.ViewMatrix() * glm::vec4(c.world, 1);
        // The expected depth is taken from the result itself, so only x and y are really compared;
        // depth is checked separately below.
        EXPECT_TRUE(Close(glm::vec3(clip) / clip.w, {c.ndc, (glm::vec3(clip) / clip.w).z}))
            << "size " << c.size;
    }
    // Depth grows with the distance in front.
    auto depth = [&](float z) {
        glm::vec4 clip = camera.ProjectionMatrix() * camera.ViewMatrix() * glm::vec4(0, 0, z, 1);
        return clip.z / clip.w;
    };
    EXPECT_LT(depth(-5), depth(5));
    // A point 0.3 in front of the camera is on the near plane, which maps to -1 as in OpenGL's
    // clip space.
    EXPECT_NEAR(depth(-10 + 0.3f), -1.0f, 1e-4f);
}

TEST_F(CameraTest, ScreenPointsCountFromTheTopLeftInPixels) {
    Camera& camera = Place(true, {0, 0, -10}, {0, 0, 1}, {0, 1, 0});
    EXPECT_TRUE(Close(camera.ScreenPointToRay({0, 0}).origin, {-HalfWidth, 5, -9.7f}));
    EXPECT_TRUE(Close(camera.ScreenPointToRay({1080, 1920}).origin, {HalfWidth, -5, -9.7f}));
    // Pixel row 480 of 1920 is a quarter of the way down, half way between the top edge at 5 and
    // the centre at 0, hence 2.5.
    EXPECT_TRUE(Close(camera.ScreenPointToRay({540, 480}).origin, {0, 2.5f, -9.7f}));
}

TEST_F(CameraTest, TheScreenSizeOfTheRuntimeGivesTheAspect) {
    // This replaces the fixture's 1080 x 1920. The aspect becomes 800 / 400 = 2, so the right edge
    // moves out to 5 x 2 = 10.
    runtime.Services().Set(std::make_unique<UI::ScreenSize>(UI::ScreenSize{{800, 400}}));
    Camera& camera = Place(true, {0, 0, -10}, {0, 0, 1}, {0, 1, 0});
    EXPECT_FLOAT_EQ(camera.Aspect(), 2.0f);
    EXPECT_TRUE(Close(camera.ViewportPointToRay({1, 0.5f}).origin, {10, 0, -9.7f}));
}

} // namespace
