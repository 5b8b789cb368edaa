#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/render/RenderScene.h"
#include "platform/engine/render/ShadowFrustum.h"

using namespace Engine;

namespace {

WorldBounds Box(glm::vec3 centre, glm::vec3 half) {
    return {centre - half, centre + half, false};
}

// An orthographic camera above the origin looking straight down, 10 x 10 units.
SceneCamera TopCamera(glm::vec3 offset = {0, 0, 0}) {
    SceneCamera camera;
    camera.view = glm::lookAt(glm::vec3(0, 20, 0) + offset, offset, glm::vec3(0, 0, 1));
    camera.projection = glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, 0.1f, 100.0f);
    return camera;
}

glm::vec3 Project(const glm::mat4& m, glm::vec3 p) {
    glm::vec4 c = m * glm::vec4(p, 1);
    return glm::vec3(c) / c.w;
}

bool Inside(glm::vec3 ndc) {
    return std::abs(ndc.x) <= 1 && std::abs(ndc.y) <= 1 && std::abs(ndc.z) <= 1;
}

TEST(ShadowFrustumTest, ABoxIsVisibleWhenAnyPartOfItIsInTheView) {
    const SceneCamera camera = TopCamera();
    const glm::mat4 vp = camera.projection * camera.view;
    EXPECT_TRUE(ShadowFrustum::Visible(vp, Box({0, 0, 0}, {0.5f, 0.5f, 0.5f})));
    EXPECT_TRUE(ShadowFrustum::Visible(vp, Box({5.4f, 0, 0}, {0.5f, 0.5f, 0.5f})));
    EXPECT_FALSE(ShadowFrustum::Visible(vp, Box({5.6f, 0, 0}, {0.5f, 0.5f, 0.5f})));
    EXPECT_FALSE(ShadowFrustum::Visible(vp, Box({0, 0, -7}, {0.5f, 0.5f, 0.5f})));
    EXPECT_FALSE(ShadowFrustum::Visible(vp, Box({0, 30, 0}, {0.5f, 0.5f, 0.5f}))); // behind
    EXPECT_FALSE(ShadowFrustum::Visible(vp, WorldBounds{}));
}

TEST(ShadowFrustumTest, TheLightCoversTheSeenReceiversAndTheCastersAboveThem) {
    const glm::vec3 direction = glm::normalize(glm::vec3(0.3f, -1, 0.2f));
    std::vector<ShadowFrustum::Item> items{
        {Box({0, -0.5f, 0}, {50, 0.5f, 50}), true, false, true}, // ground far wider than the view
        {Box({1, 1, 1}, {0.5f, 0.5f, 0.5f}), true, true, true},  // a box on it
        {Box({-2, 12, 0}, {0.5f, 0.5f, 0.5f}), false, true, false}, // high up, out of view
        {Box({40, 1, 0}, {0.5f, 0.5f, 0.5f}), false, true, true},   // far off to the side
    };
    ShadowFrustum::Fit fit;
    ASSERT_TRUE(ShadowFrustum::FitLight(TopCamera(), direction, items, 2048, fit));
    // What the camera sees of the ground is inside, at both its corners.
    for (glm::vec3 p : {glm::vec3(-5, 0, -5), glm::vec3(5, 0, 5), glm::vec3(5, 0, -5)})
        EXPECT_TRUE(Inside(Project(fit.viewProjection, p))) << p.x << "," << p.z;
    for (const glm::vec3& p : items[1].bounds.Corners())
        EXPECT_TRUE(Inside(Project(fit.viewProjection, p)));
    // The high caster's shadow may reach the view: it lies between the light and the ground.
    EXPECT_GT(Project(fit.viewProjection, {-2, 12.5f, 0}).z, -1.0f);
    // The far box does not widen the map: the map is about the view's size.
    EXPECT_FALSE(Inside(Project(fit.viewProjection, {40, 1, 0})));
    EXPECT_LT(fit.texelSize * 2048, 20.0f);
    EXPECT_GT(fit.depthRange, 10.0f);
}

TEST(ShadowFrustumTest, NoShadowMapWithoutAVisibleReceiver) {
    const glm::vec3 direction{0, -1, 0};
    ShadowFrustum::Fit fit;
    std::vector<ShadowFrustum::Item> items{
        {Box({0, 0, 0}, {1, 1, 1}), true, true, false},
        {Box({30, 0, 0}, {1, 1, 1}), false, true, true},
    };
    EXPECT_FALSE(ShadowFrustum::FitLight(TopCamera(), direction, items, 1024, fit));
    items[0].receives = true;
    EXPECT_TRUE(ShadowFrustum::FitLight(TopCamera(), direction, items, 1024, fit));
    EXPECT_FALSE(ShadowFrustum::FitLight(TopCamera(), {0, 0, 0}, items, 1024, fit));
}

TEST(ShadowFrustumTest, TheMapsTexelGridStaysPutWhileTheCameraMoves) {
    const glm::vec3 direction = glm::normalize(glm::vec3(0.3f, -1, 0.2f));
    std::vector<ShadowFrustum::Item> items{{Box({0, -0.5f, 0}, {50, 0.5f, 50}), true, false, true}};
    ShadowFrustum::Fit first, moved;
    ASSERT_TRUE(ShadowFrustum::FitLight(TopCamera(), direction, items, 1024, first));
    ASSERT_TRUE(
        ShadowFrustum::FitLight(TopCamera({0.0137f, 0, 0.021f}), direction, items, 1024, moved));
    ASSERT_FLOAT_EQ(first.texelSize, moved.texelSize);
    // A point on the ground falls on the same spot within its texel in both maps.
    const glm::vec3 p{1.234f, 0, -0.77f};
    const glm::vec2 a = glm::vec2(Project(first.viewProjection, p)) * 0.5f + 0.5f;
    const glm::vec2 b = glm::vec2(Project(moved.viewProjection, p)) * 0.5f + 0.5f;
    const glm::vec2 fa = glm::fract(a * 1024.0f), fb = glm::fract(b * 1024.0f);
    EXPECT_NEAR(fa.x, fb.x, 1e-2f);
    EXPECT_NEAR(fa.y, fb.y, 1e-2f);
}

} // namespace
