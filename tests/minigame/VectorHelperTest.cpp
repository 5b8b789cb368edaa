/*
 * Checks the vector helpers against values worked out by hand. The pure functions run as plain
 * tests, while copying a transform needs objects with parents and therefore a fixture with a
 * runtime. Results are compared exactly where the arithmetic does not round, and with a tolerance
 * where rotations take part.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "minigame/VectorHelper.h"
#include "platform/engine/Transform.h"
#include "support/RuntimeRig.h"

namespace {

using Coord = VectorHelper::Vector3Coord;

TEST(VectorHelper, AxisVectorsKeepOneCoordinate) {
    EXPECT_EQ(VectorHelper::GetXVector({1, 2, 3}), glm::vec3(1, 0, 0));
    EXPECT_EQ(VectorHelper::GetZVector({1, 2, 3}), glm::vec3(0, 0, 3));
}

TEST(VectorHelper, GetVectorWithReplacesTheNamedCoordinateOnly) {
    struct Case {
        Coord coord;
        glm::vec3 expected;
    };
    // The last two cases cast numbers that name no coordinate, and the vector must then come back
    // unchanged.
    const Case cases[] = {
        {Coord::x, {9, 2, 3}},
        {Coord::y, {1, 9, 3}},
        {Coord::z, {1, 2, 9}},
        {static_cast<Coord>(3), {1, 2, 3}},
        {static_cast<Coord>(-1), {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VectorHelper::GetVectorWith(c.coord, {1, 2, 3}, 9), c.expected)
            << static_cast<int>(c.coord);
}

// The factor is held between 0 and 1: 3 gives the end value and -1 the start value. Inside the
// range, 2 + (4 - 2) * 0.25 = 2.5.
TEST(VectorHelper, InterpolationClampsItsFactor) {
    EXPECT_EQ(VectorHelper::Lerp(glm::vec3(0), glm::vec3(2, 4, 6), 0.5f), glm::vec3(1, 2, 3));
    EXPECT_EQ(VectorHelper::Lerp(glm::vec3(0), glm::vec3(2, 4, 6), 3.0f), glm::vec3(2, 4, 6));
    EXPECT_EQ(VectorHelper::Lerp(glm::vec3(1), glm::vec3(2, 4, 6), -1.0f), glm::vec3(1));
    EXPECT_EQ(VectorHelper::Lerp(glm::vec4(0), glm::vec4(1), 7.0f), glm::vec4(1));
    EXPECT_FLOAT_EQ(VectorHelper::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
}

// The distance from the origin to (3, 4, 0) is 5, so a step of 2.5 goes half way, to (1.5, 2, 0),
// and steps of 5 or 50 end on the target. When start and target coincide the distance is zero, and
// the point must still come back as a valid vector.
TEST(VectorHelper, MoveTowardsStepsStraightAndNeverPassesTheTarget) {
    EXPECT_EQ(VectorHelper::MoveTowards({0, 0, 0}, {3, 4, 0}, 2.5f), glm::vec3(1.5f, 2, 0));
    EXPECT_EQ(VectorHelper::MoveTowards({0, 0, 0}, {3, 4, 0}, 5.0f), glm::vec3(3, 4, 0));
    EXPECT_EQ(VectorHelper::MoveTowards({0, 0, 0}, {3, 4, 0}, 50.0f), glm::vec3(3, 4, 0));
    EXPECT_EQ(VectorHelper::MoveTowards({1, 1, 1}, {1, 1, 1}, 1.0f), glm::vec3(1, 1, 1));
}

class VectorHelperTransforms : public TestSupport::RigTest<TestSupport::RuntimeRig> {};

TEST_F(VectorHelperTransforms, CopyTransformPropertiesTakesWorldPlacementAndLocalScale) {
    auto& parentA = Create("a");
    parentA.GetTransform().localPosition = {5, 0, 0};
    parentA.GetTransform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    parentA.GetTransform().localScale = glm::vec3(2);
    auto& from = Create("from", &parentA);
    from.GetTransform().localPosition = {1, 2, 3};
    from.GetTransform().localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
    from.GetTransform().localScale = {0.5f, 1.5f, 2.5f};

    // The two parents differ in position and rotation, so copying local values in place of world
    // values would put the target somewhere else.
    auto& parentB = Create("b");
    parentB.GetTransform().localPosition = {-3, 7, 1};
    parentB.GetTransform().localRotation = glm::angleAxis(glm::radians(-45.0f), glm::vec3(0, 0, 1));
    auto& to = Create("to", &parentB);

    VectorHelper::CopyTransformProperties(to.GetTransform(), from.GetTransform());

    const glm::vec3 wantPos = from.GetTransform().Position();
    const glm::vec3 gotPos = to.GetTransform().Position();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(gotPos[i], wantPos[i], 1e-4f);
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(to.GetTransform().Rotation(), from.GetTransform().Rotation())),
                1.0f, 1e-5f);
    // The source parent's factor of 2 must not enter: the world scale would be (1, 3, 5).
    EXPECT_EQ(to.GetTransform().localScale, glm::vec3(0.5f, 1.5f, 2.5f)); // local, not lossy
}

} // namespace
