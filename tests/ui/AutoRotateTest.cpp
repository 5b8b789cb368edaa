/*
 * Checks that AutoRotate turns an object about the chosen one of its own directions, at a speed
 * given in degrees per second. Each case sets a start rotation, lets the runtime run for one
 * second and compares two directions in world space: the spin axis, which must stay put, and one
 * at right angles to it, which must have moved a quarter turn. Together the two fix the whole
 * orientation, including the sense of the turn.
 */
#include "ui/AutoRotate.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Transform.h"
#include "support/ToolkitRig.h"

using Vantor::ARFX::AutoRotate;

namespace {

// For a direction that should lie along an axis, 2e-3 lets through an error of about 0.11 degrees,
// enough for float rounding.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 2e-3f);
    EXPECT_NEAR(actual.y, expected.y, 2e-3f);
    EXPECT_NEAR(actual.z, expected.z, 2e-3f);
}

struct SpinCase {
    const char* name;
    AutoRotate::Axis axis;
    AutoRotate::Space space;
    glm::quat start;
    glm::vec3 fixedLocal; // the local direction that must not move
    glm::vec3 turnedLocal;
    glm::vec3 turnedTo; // where turnedLocal points in the world after a quarter turn
};

class AutoRotateSpins : public TestSupport::RigTest<TestSupport::ToolkitRig>,
                        public testing::WithParamInterface<SpinCase> {};

const glm::quat kIdentity{1, 0, 0, 0};
// Pitched a quarter turn about x, the object's own up points along world +z and its own forward
// along world -y.
const glm::quat kPitched = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));

TEST_P(AutoRotateSpins, AQuarterTurnAboutItsOwnDirection) {
    const SpinCase& c = GetParam();
    auto& object = Create("Spinner");
    object.GetTransform().localRotation = c.start;
    auto* spin = object.AddComponent<AutoRotate>();
    spin->m_RotateAxis = c.axis;
    spin->m_Space = c.space;
    // 90 degrees per second for the one second stepped below makes the quarter turn that turnedTo
    // expects.
    spin->m_Speed = 90.0f;
    runtime.StepSeconds(1.0);

    const glm::quat now = object.GetTransform().Rotation();
    // The axis is compared with where the start rotation put it, not with a world axis, so a
    // pitched object must keep its own tilted axis.
    ExpectNear(now * c.fixedLocal, c.start * c.fixedLocal);
    ExpectNear(now * c.turnedLocal, c.turnedTo);
}

// In up_world_pitched the object's up lies along world +z, and a quarter turn about that takes its
// forward from -y to +x. A spin about the world's y would move the up direction instead and fail
// the first check. The last case passes a value outside the named axes and expects the same result
// as Forward.
INSTANTIATE_TEST_SUITE_P(Cases, AutoRotateSpins,
                         testing::Values(SpinCase{"up_self",
                                                  AutoRotate::Axis::Up,
                                                  AutoRotate::Space::Self,
                                                  kIdentity,
                                                  {0, 1, 0},
                                                  {0, 0, 1},
                                                  {1, 0, 0}},
                                         SpinCase{"up_world_pitched",
                                                  AutoRotate::Axis::Up,
                                                  AutoRotate::Space::World,
                                                  kPitched,
                                                  {0, 1, 0},
                                                  {0, 0, 1},
                                                  {1, 0, 0}},
                                         SpinCase{"right_self",
                                                  AutoRotate::Axis::Right,
                                                  AutoRotate::Space::Self,
                                                  kIdentity,
                                                  {1, 0, 0},
                                                  {0, 1, 0},
                                                  {0, 0, 1}},
                                         SpinCase{"forward_self",
                                                  AutoRotate::Axis::Forward,
                                                  AutoRotate::Space::Self,
                                                  kIdentity,
                                                  {0, 0, 1},
                                                  {1, 0, 0},
                                                  {0, 1, 0}},
                                         SpinCase{"unknown_axis_is_forward",
                                                  static_cast<AutoRotate::Axis>(7),
                                                  AutoRotate::Space::Self,
                                                  kIdentity,
                                                  {0, 0, 1},
                                                  {1, 0, 0},
                                                  {0, 1, 0}}),
                         [](const testing::TestParamInfo<SpinCase>& param) {
                             // The case name becomes part of the test's name, so it may hold only
                             // letters, digits and underscores and must be unique.
                             return std::string(param.param.name);
                         });

} // namespace
