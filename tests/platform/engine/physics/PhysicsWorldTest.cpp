/*
 * Runs small scenes through the physics world and checks where bodies end up, how fast they move
 * and whether they sleep. The fixture makes one frame equal one physics step, then builds static
 * boxes and bodies from game objects; tests change transforms or component fields and step the
 * runtime to see the effect. Data flows both ways: dynamic bodies write their transforms, while
 * kinematic and static ones are read from theirs. Later tests cover pooling, copying, parents, bad
 * values and replacing the world itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/PhysicsTypes.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody.h"
#include "support/RuntimeRig.h"

using namespace Engine;

namespace {

// Fifty steps make a second, so loops of 25 and 150 steps last 0.5 s and 3 s.
constexpr float Step = 0.02f;

// Angle in degrees between two rotations.
float DegreesBetween(const glm::quat& a, const glm::quat& b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
    // lift the dot product just above 1, where acos gives NaN, hence the minimum. The dot product
    // is the cosine of half the angle: for a quarter turn it is 0.707, acos gives 45 degrees, and
    // doubling gives 90.
    const float dot = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(dot));
}

// A table row's name as the case's name.
template <class Case> std::string CaseName(const testing::TestParamInfo<Case>& row) {
    // GoogleTest accepts only letters, digits and underscores here and needs each name to be
    // unique within its suite, so row names have to keep to that.
    return row.param.name;
}

// Frames as long as the physics step, so every frame steps the world once and
// a transform moved per frame moves per step.
class PhysicsTest : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    PhysicsTest() {
        // Frame length and physics step have to stay equal. Otherwise a frame could hold no step
        // or several, and the tests that move a transform once per frame would see other
        // velocities.
        runtime.GetTime().SetFixedDelta(Step);
        runtime.GetTime().SetFixedStep(Step);
        RegisterPhysicsTypes(runtime.Types());
    }

    // A static box collider.
    GameObject& StaticBox(const std::string& name, glm::vec3 position, glm::vec3 scale,
                          GameObject* parent = nullptr) {
        GameObject& object = Create(name, parent);
        object.GetTransform().localPosition = position;
        object.GetTransform().localScale = scale;
        object.AddComponent<BoxCollider>();
        return object;
    }

    // A box with a rigid body; its fields are set before it enters the world.
    Rigidbody& Body(const std::string& name, glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f),
                    bool kinematic = false, GameObject* parent = nullptr) {
        GameObject& object = Create(name, parent);
        // Inactive while it is put together, so the body enters the world once, with its
        // placement, collider and kinematic flag already set, and not as a default body at the
        // origin.
        object.SetActive(false);
        object.GetTransform().localPosition = position;
        object.GetTransform().localScale = scale;
        object.AddComponent<BoxCollider>();
        auto* body = object.AddComponent<Rigidbody>();
        body->isKinematic = kinematic;
        object.SetActive(true);
        return *body;
    }

    // The standard ground: a 20 x 1 x 20 slab whose top is at y = 0.5.
    GameObject& Floor() { return StaticBox("Floor", {0, 0, 0}, {20, 1, 20}); }

    // Used again and again within a test, so Install has to hand back the world already in place;
    // a new one each time would make the body counts meaningless.
    PhysicsWorld& World() { return PhysicsWorld::Install(runtime); }
};

// The resting height is 0.5 + scale.y * (size.y / 2 - center.y). SizedCollider gives 0.5 + 0.5 *
// (2 / 2 - 0) = 1.0, and RaisedCentre 0.5 + 1 * (0.5 - 0.5) = 0.5.
struct RestCase {
    const char* name;
    glm::vec3 scale;
    glm::vec3 center;
    glm::vec3 size;
    float restingY; // of the object's origin on the floor (top at 0.5)
};

// GoogleTest picks this up by argument lookup, so a failing row is shown by its name.
void PrintTo(const RestCase& row, std::ostream* out) {
    *out << row.name;
}

class RestsOnTop : public PhysicsTest, public testing::WithParamInterface<RestCase> {};

TEST_P(RestsOnTop, ADroppedBoxComesToRestOnTheStaticBoxAtItsHeight) {
    const RestCase& c = GetParam();
    Floor();
    Rigidbody& box = Body("Box", {0.3f, 3.0f, -0.2f}, c.scale);
    auto* collider = box.GetComponent<BoxCollider>();
    // The body is already in the world, so these changes to the collider have to be picked up by
    // the next step.
    collider->center = c.center;
    collider->size = c.size;

    runtime.StepSeconds(3.0);

    const Transform& placed = box.GetTransform();
    EXPECT_NEAR(placed.Position().y, c.restingY, 0.01f);
    EXPECT_NEAR(placed.Position().x, 0.3f, 0.01f);
    EXPECT_NEAR(placed.Position().z, -0.2f, 0.01f);
    // The quaternion's first argument is w, so (1, 0, 0, 0) means no rotation.
    EXPECT_LT(DegreesBetween(placed.Rotation(), glm::quat(1, 0, 0, 0)), 0.5f);
    EXPECT_LT(glm::length(box.Velocity()), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, RestsOnTop,
    testing::Values(RestCase{"UnitBox", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1.0f},
                    RestCase{"ScaledFlat", {2, 0.5f, 2}, {0, 0, 0}, {1, 1, 1}, 0.75f},
                    RestCase{"SizedCollider", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 2, 1}, 1.0f},
                    // the box spans 0..1 above the origin: the origin rests on the floor
                    RestCase{"RaisedCentre", {1, 1, 1}, {0, 0.5f, 0}, {1, 1, 1}, 0.5f}),
    CaseName<RestCase>);

TEST_F(PhysicsTest, ABoxRestingLongEnoughSleepsAndWakesWhenGivenAVelocity) {
    Floor();
    Rigidbody& box = Body("Box", {0, 1.0f, 0});
    // The box starts at its resting height, so it has nearly the whole four seconds to lie still
    // and fall asleep.
    runtime.StepSeconds(4.0);
    EXPECT_TRUE(box.IsSleeping());
    EXPECT_EQ(World().AwakeBodyCount(), 0u);

    // Setting a velocity has to wake the body. One step at nearly 5 m/s lifts it by about 0.1 m,
    // clear of the 1.05 limit.
    box.SetVelocity({0, 5, 0});
    runtime.Step();
    EXPECT_FALSE(box.IsSleeping());
    EXPECT_GT(box.GetTransform().Position().y, 1.05f);
}

// What decides a row is whether the piece's centre lies beyond the tower's side at 0.5: 0.6 is
// just outside and tips, 0.3 is supported and stays.
struct EdgeCase {
    const char* name;
    float x; // the piece's centre; the tower's side is at x = 0.5
    bool tumbles;
};

void PrintTo(const EdgeCase& row, std::ostream* out) {
    *out << row.name;
}

class OnTheEdge : public PhysicsTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(OnTheEdge, APieceOverTheTowersEdgeTumblesOffAndFallsPastIt) {
    const EdgeCase& c = GetParam();
    Floor();
    StaticBox("Tower", {0, 5.5f, 0}, {1, 10, 1}); // top at 10.5
    // Half the piece's height is 0.25, so it rests at 10.75 and starts 0.01 above that.
    Rigidbody& piece = Body("Piece", {c.x, 10.76f, 0}, {1, 0.5f, 1});

    // The largest angle is kept because a piece may land flat again, and its final rotation alone
    // would then hide the tumble.
    float turned = 0.0f; // the most it turned while falling
    for (int i = 0; i < 150; ++i) {
        runtime.Step();
        turned = std::max(turned,
                          DegreesBetween(piece.GetTransform().Rotation(), glm::quat(1, 0, 0, 0)));
    }

    const Transform& placed = piece.GetTransform();
    if (c.tumbles) {
        EXPECT_LT(placed.Position().y, 5.0f);
        EXPECT_GT(placed.Position().x, 0.5f); // beside the tower, not through it
        EXPECT_GT(turned, 45.0f);
    } else {
        EXPECT_NEAR(placed.Position().y, 10.75f, 0.01f);
        EXPECT_NEAR(placed.Position().x, c.x, 0.01f);
        EXPECT_LT(turned, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, OnTheEdge,
                         testing::Values(EdgeCase{"MostlyOver", 0.8f, true},
                                         EdgeCase{"JustOver", 0.6f, true},
                                         EdgeCase{"MostlyOn", 0.3f, false}),
                         CaseName<EdgeCase>);

TEST_F(PhysicsTest, AKinematicBodyFollowsItsTransformThenFallsWhenMadeDynamic) {
    Rigidbody& body = Body("Carried", {0, 5, 0}, glm::vec3(1.0f), true);
    runtime.StepSeconds(1.0);
    // Exact equality is intended: a kinematic body's transform belongs to its owner, and even
    // writing back a rounded copy would fail here.
    EXPECT_EQ(body.GetTransform().localPosition, glm::vec3(0, 5, 0)); // no gravity, no write

    Transform& transform = body.GetTransform();
    for (int i = 0; i < 25; ++i) {
        // Each step moves 0.04 m in 0.02 s, from which the body has to work out its velocity of 2
        // m/s; after 25 steps it has travelled 1 m.
        transform.localPosition.x += 2.0f * Step;
        runtime.Step();
    }
    EXPECT_NEAR(transform.localPosition.x, 1.0f, 1e-4f);
    EXPECT_NEAR(body.Velocity().x, 2.0f, 0.01f);
    EXPECT_NEAR(body.Velocity().y, 0.0f, 0.01f);

    // The switch keeps the velocity gained from the carried motion, so x goes on from 1 to 3
    // during the next second.
    body.SetKinematic(false);
    // The height tolerance leaves room for stepwise integration: updating the speed before the
    // position over 50 steps gives a fall of about 5.0 m, against 4.905 m by the formula.
    runtime.StepSeconds(1.0);
    // Free fall from rest in y for a second, carrying on at 2 m/s in x.
    EXPECT_NEAR(transform.Position().y, 5.0f - 0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(body.Velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(transform.Position().x, 3.0f, 0.05f);
}

TEST_F(PhysicsTest, AKinematicBodyPlacedAsItComesBackJumpsThereWithoutVelocity) {
    Floor();
    Rigidbody& box = Body("Box", {3, 1.0f, 0});
    Rigidbody& piece = Body("Piece", {-5, 5, 0}, glm::vec3(1.0f), true);
    runtime.StepSeconds(0.5);
    piece.GetGameObject().SetActive(false);
    runtime.Step();

    piece.GetGameObject().SetActive(true);
    // Placed after activation but before the next step. Taken as motion, the 8 m in x within 0.02
    // s would be 400 m/s and would knock the box away, so the first placement after a return has
    // to count as a jump.
    piece.GetTransform().localPosition = {3, 2.0f, 0}; // on the box, as the pool places it
    runtime.Step();
    EXPECT_LT(glm::length(piece.Velocity()), 1e-3f);
    runtime.StepSeconds(0.5);
    EXPECT_LT(glm::length(box.Velocity()), 0.05f); // not struck by a jump of 8 m in a step
    EXPECT_NEAR(box.GetTransform().Position().x, 3.0f, 0.01f);
}

TEST_F(PhysicsTest, ABodyMadeDynamicTakesAVelocityAtOnce) {
    Rigidbody& body = Body("Thrown", {0, 5, 0}, glm::vec3(1.0f), true);
    runtime.Step();
    body.SetKinematic(false);
    // No step lies between the switch and this call, so the velocity must not be lost or
    // overwritten by the change to dynamic.
    body.SetVelocity({0, 9.81f, 0}); // up for a second, then back down
    runtime.StepSeconds(2.0);
    // Up for one second and down for one ends at the starting height. Stepwise integration can be
    // off by about 0.2 m over 100 steps, hence the wide tolerance.
    EXPECT_NEAR(body.GetTransform().Position().y, 5.0f, 0.25f);
    EXPECT_NEAR(body.Velocity().y, -9.81f, 0.05f);
}

TEST_F(PhysicsTest, AMovingKinematicBodyPushesADynamicOne) {
    Floor();
    Rigidbody& box = Body("Box", {0, 1.0f, 0});
    Rigidbody& pusher = Body("Pusher", {-2, 1.0f, 0}, glm::vec3(1.0f), true);
    runtime.StepSeconds(0.5); // the box settles
    for (int i = 0; i < 150; ++i) {
        pusher.GetTransform().localPosition.x += 1.0f * Step;
        runtime.Step();
    }
    // 3 m of travel: contact after 1 m, then the box is shoved ahead.
    EXPECT_GT(box.GetTransform().Position().x, 1.5f);
    // Two unit boxes touching are 1 m apart between centres; 0.95 allows a slight overlap at the
    // contact.
    EXPECT_GE(box.GetTransform().Position().x, pusher.GetTransform().Position().x + 0.95f);
    EXPECT_NEAR(box.Velocity().x, 1.0f, 0.3f);
}

TEST_F(PhysicsTest, ADeactivatedBodyStopsAndComesBackAtRestFromItsTransform) {
    Rigidbody& body = Body("Falling", {0, 20, 0});
    runtime.StepSeconds(0.5);
    ASSERT_LT(body.Velocity().y, -4.0f);
    GameObject& object = body.GetGameObject();

    object.SetActive(false);
    const glm::vec3 stopped = body.GetTransform().Position();
    // The body leaves the world as soon as its object is deactivated, with no step needed, and its
    // velocity then reads as zero.
    EXPECT_EQ(World().BodyCount(), 0u);
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
    runtime.StepSeconds(0.5);
    EXPECT_EQ(body.GetTransform().Position(), stopped);

    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    // Moved while out of the world, so on its return the body has to read the transform again and
    // not resume from its old place.
    body.GetTransform().localPosition = {3, 10, 0};
    body.GetTransform().localRotation = turned;
    object.SetActive(true);
    runtime.Step();

    // One step of gravity gives about -0.2 m/s. The roughly -4.9 m/s from before the deactivation
    // must not come back.
    EXPECT_NEAR(body.Velocity().y, -9.81f * Step, 0.01f);
    EXPECT_NEAR(body.GetTransform().Position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(body.GetTransform().Position().y, 10.0f, 0.01f);
    EXPECT_LT(DegreesBetween(body.GetTransform().Rotation(), turned), 0.01f);
}

// A leftover piece's own life in the pool: dynamic while out, kinematic when
// put away (after its Rigidbody in component order, as the template has it).
class PieceLife final : public Component {
public:
    // Both overrides use the Rigidbody without a check, so the object needs one before this
    // component is enabled.
    void OnEnable() override { GetComponent<Rigidbody>()->SetKinematic(false); }
    // The body may already have left the world by now, so SetKinematic has to work without one and
    // be remembered for the next use.
    void OnDisable() override { GetComponent<Rigidbody>()->SetKinematic(true); }
};

// The pool's way with a piece: activated, then rescaled and placed in the same
// frame, put away a while later, and taken again.
TEST_F(PhysicsTest, AReusedPieceStartsWhereItWasPlacedWithItsNewSize) {
    Floor();
    GameObject& object = Create("Piece");
    // Inactive from the start, so PieceLife's OnEnable first runs in the loop below, once all
    // components are there.
    object.SetActive(false);
    object.AddComponent<BoxCollider>();
    auto& piece = *object.AddComponent<Rigidbody>();
    piece.isKinematic = true;
    object.AddComponent<PieceLife>();

    const struct {
        glm::vec3 position;
        glm::vec3 scale;
    } uses[] = {
        {{5, 3, 0}, {1, 1, 1}}, {{-4, 1.0f, 1}, {0.3f, 0.2f, 2}}, {{2, 6, -3}, {2, 0.5f, 1}}};
    for (const auto& use : uses) {
        // Activation happens with the transform of the previous use; the new size and place follow
        // in the same frame, and the step after them has to use those.
        object.SetActive(true);
        EXPECT_FALSE(piece.IsKinematic());
        piece.GetTransform().localScale = use.scale;
        piece.GetTransform().localPosition = use.position;
        piece.GetTransform().localRotation = glm::quat(1, 0, 0, 0);
        runtime.StepSeconds(2.5);

        const glm::vec3 at = piece.GetTransform().Position();
        EXPECT_NEAR(at.x, use.position.x, 0.01f);
        EXPECT_NEAR(at.z, use.position.z, 0.01f);
        // For the second use this is 0.5 + 0.2 / 2 = 0.6, which an old collider size of 1 would
        // miss by 0.4.
        EXPECT_NEAR(at.y, 0.5f + use.scale.y / 2, 0.01f); // resting on the floor's top
        object.SetActive(false);
        EXPECT_TRUE(piece.IsKinematic());
        EXPECT_EQ(World().BodyCount(), 1u); // the floor
        runtime.StepSeconds(0.5);
    }
}

TEST_F(PhysicsTest, InstantiatedCopiesFallOnTheirOwn) {
    GameObject& original = Create("Template");
    original.SetActive(false);
    original.GetTransform().localScale = {1, 0.5f, 1};
    // Here the body is added before its collider, the reverse of the order in Body, and the copies
    // have to work all the same.
    auto* templateBody = original.AddComponent<Rigidbody>();
    templateBody->mass = 2.0f;
    templateBody->drag = 0.5f;
    original.AddComponent<BoxCollider>()->size = {1, 2, 1};

    std::vector<Rigidbody*> copies;
    for (float x : {-3.0f, 3.0f}) {
        GameObject& copy = Instantiate(original);
        // Each copy is placed before it is activated, so it enters the world at its own spot and
        // not at the template's.
        copy.GetTransform().localPosition = {x, 10, 0};
        copy.SetActive(true);
        copies.push_back(copy.GetComponent<Rigidbody>());
    }
    runtime.StepSeconds(0.5);
    copies[1]->GetGameObject().SetActive(false); // the other one carries on alone
    runtime.StepSeconds(0.5);

    EXPECT_EQ(original.GetTransform().localPosition, glm::vec3(0.0f));
    ASSERT_NE(copies[0], nullptr);
    EXPECT_FLOAT_EQ(copies[0]->mass, 2.0f);
    EXPECT_FLOAT_EQ(copies[0]->drag, 0.5f);
    EXPECT_EQ(copies[0]->GetComponent<BoxCollider>()->size, glm::vec3(1, 2, 1));
    EXPECT_NEAR(copies[0]->GetTransform().Position().x, -3.0f, 1e-4f);
    // Free fall would reach about 5.1 after a second; the drag holds the copy back a little, but
    // it still has to be well on its way.
    EXPECT_LT(copies[0]->GetTransform().Position().y, 6.5f); // a second of fall with drag
    EXPECT_NEAR(copies[1]->GetTransform().Position().x, 3.0f, 1e-4f);
    // This copy stopped after half a second, so its fall is about 0.5 * 9.81 * 0.25 = 1.2 m, less
    // a little for drag.
    EXPECT_NEAR(copies[1]->GetTransform().Position().y, 10.0f - 0.5f * 9.81f * 0.25f, 0.2f);
    // The inactive template and the deactivated copy do not count, which leaves the first copy.
    EXPECT_EQ(World().BodyCount(), 1u);
}

TEST_F(PhysicsTest, ADynamicBodyKeepsItsWorldPlacementWhenItsParentMoves) {
    GameObject& parent = Create("Stack");
    parent.GetTransform().localPosition = {1, 2, 3};
    parent.GetTransform().localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    parent.GetTransform().localScale = glm::vec3(2.0f);
    Rigidbody& body = Body("Piece", {1, 0, 0}, glm::vec3(0.5f), false, &parent);
    // Without gravity, any movement seen below could only come from the parent.
    body.useGravity = false;
    runtime.Step();
    const glm::vec3 position = body.GetTransform().Position();
    const glm::quat rotation = body.GetTransform().Rotation();

    parent.GetTransform().localPosition += glm::vec3(5, -1, 0);
    parent.GetTransform().localRotation = glm::angleAxis(glm::radians(75.0f), glm::vec3(0, 1, 0));
    parent.GetTransform().localScale = glm::vec3(3.0f);
    runtime.StepFrames(3);

    EXPECT_NEAR(glm::length(body.GetTransform().Position() - position), 0.0f, 1e-4f);
    EXPECT_LT(DegreesBetween(body.GetTransform().Rotation(), rotation), 0.01f);
    // Standing still in the world under a moved parent means that the local position had to be
    // rewritten.
    EXPECT_NE(body.GetTransform().localPosition, glm::vec3(1, 0, 0));
}

TEST_F(PhysicsTest, APieceUnderAScaledParentCollidesAtItsWorldSize) {
    Floor();
    GameObject& parent = Create("Stack");
    parent.GetTransform().localScale = glm::vec3(2.0f);
    // The local height of 1.5 is doubled by the parent, so the piece starts at 3.0 as a 2 m box
    // and comes to rest at 0.5 + 1 = 1.5.
    Rigidbody& piece = Body("Piece", {0, 1.5f, 0}, glm::vec3(1.0f), false, &parent);
    runtime.StepSeconds(2.0);
    EXPECT_NEAR(piece.GetTransform().Position().y, 1.5f, 0.01f); // 2 m box on the 0.5 top

    // Only the parent changes, yet the piece's collider has to shrink to 1 m and let it drop to
    // 0.5 + 0.5 = 1.0.
    parent.GetTransform().localScale = glm::vec3(1.0f);
    runtime.StepSeconds(2.0);
    EXPECT_NEAR(piece.GetTransform().Position().y, 1.0f, 0.01f);
}

struct SupportCase {
    const char* name;
    std::function<void(Transform&)> change; // of the block the piece rests on
    float restingY;                         // afterwards; below 0 means it fell off
};

void PrintTo(const SupportCase& row, std::ostream* out) {
    *out << row.name;
}

class SupportChanges : public PhysicsTest, public testing::WithParamInterface<SupportCase> {};

TEST_P(SupportChanges, ASleepingPieceFollowsWhenTheStaticBlockUnderItChanges) {
    const SupportCase& c = GetParam();
    Floor();
    GameObject& block = StaticBox("Block", {0, 3, 0}, {3, 1, 1}); // top at 3.5
    Rigidbody& piece = Body("Piece", {0.8f, 4.0f, 0});
    runtime.StepSeconds(4.0);
    // The premise of the test: a piece still awake would react anyway and prove nothing about
    // waking.
    ASSERT_TRUE(piece.IsSleeping());

    // Just the block's transform or active state is touched, so the world itself has to notice the
    // change and wake what rests on it.
    c.change(block.GetTransform());
    runtime.StepSeconds(3.0);

    if (c.restingY < 0.0f) {
        EXPECT_LT(piece.GetTransform().Position().y, 3.0f);
    } else {
        EXPECT_NEAR(piece.GetTransform().Position().y, c.restingY, 0.01f);
        EXPECT_NEAR(piece.GetTransform().Position().x, 0.8f, 0.01f);
    }
}

// Shrunk puts the block's side at 0.5 with the piece's centre at 0.8, so it falls. Lowered moves
// the top to 2.5, so the piece rests at 3.0. Removed lets it drop to the floor, 0.5 + 0.5 = 1.0.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SupportChanges,
    testing::Values(
        // cut down to a unit block: the piece's centre is past its edge
        SupportCase{"Shrunk", [](Transform& block) { block.localScale.x = 1.0f; }, -1.0f},
        SupportCase{"Lowered", [](Transform& block) { block.localPosition.y -= 1.0f; }, 3.0f},
        SupportCase{"Removed", [](Transform& block) { block.GetGameObject().SetActive(false); },
                    1.0f}),
    CaseName<SupportCase>);

TEST_F(PhysicsTest, DisabledComponentsLeaveTheWorld) {
    Floor();
    Rigidbody& held = Body("Held", {-2, 3, 0});
    held.SetEnabled(false); // its collider stays, as a static one
    Rigidbody& ghost = Body("Ghost", {2, 3, 0});
    ghost.GetComponent<BoxCollider>()->SetEnabled(false);
    runtime.StepSeconds(1.5);

    EXPECT_EQ(held.GetTransform().Position().y, 3.0f);
    EXPECT_LT(ghost.GetTransform().Position().y, 0.0f); // collides with nothing
    // The floor, the held box as a static collider and the ghost as a body without a shape each
    // count as one.
    EXPECT_EQ(World().BodyCount(), 3u);
}

TEST_F(PhysicsTest, GravityAndMassTakeEffectAtTheNextStep) {
    Rigidbody& body = Body("Body", {0, 0, 0});
    body.useGravity = false;
    runtime.StepSeconds(0.5);
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));

    body.useGravity = true;
    body.mass = 50.0f; // falls alike
    // Gravity now points along x at 1 m/s², so a second gives 1 m/s whatever the mass, and y stays
    // at zero.
    World().gravity = {1.0f, 0.0f, 0.0f};
    runtime.StepSeconds(1.0);
    EXPECT_NEAR(body.Velocity().x, 1.0f, 0.01f);
    EXPECT_NEAR(body.Velocity().y, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, DragSlowsAsTheComponentSays) {
    Rigidbody& body = Body("Body", {0, 0, 0});
    body.useGravity = false;
    body.drag = 2.0f;
    body.SetVelocity({10, 0, 0});
    runtime.StepSeconds(0.5);
    // Drag divides the velocity by 1 + drag * step in each step: 10 / 1.04^25 is about 3.75. A
    // continuous decay would give about 3.68, which lies outside the tolerance.
    EXPECT_NEAR(body.Velocity().x, 10.0f / std::pow(1.0f + 2.0f * Step, 25.0f), 0.01f);
}

TEST_F(PhysicsTest, ScenesAuthorRigidbodiesAndBoxColliders) {
    runtime.LoadSceneFromText("drop", R"({"objects": [
        {"name": "Floor", "components": [
            {"type": "Transform", "fields": {"localScale": [10, 1, 10]}},
            {"type": "BoxCollider", "fields": {}}]},
        {"name": "Piece", "components": [
            {"type": "Transform", "fields": {"localPosition": [0, 4, 0]}},
            {"type": "BoxCollider", "fields": {"center": [0, 0.25, 0], "size": [1, 0.5, 1]}},
            {"type": "Rigidbody", "fields": {"mass": 3, "useGravity": true,
                                             "isKinematic": false, "drag": 0.1,
                                             "angularDrag": 0.2}}]}]})");
    runtime.StepSeconds(3.0);
    GameObject* piece = runtime.Find("/Piece");
    ASSERT_NE(piece, nullptr);
    const auto* body = piece->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->mass, 3.0f);
    EXPECT_FLOAT_EQ(body->drag, 0.1f);
    EXPECT_FLOAT_EQ(body->angularDrag, 0.2f);
    // The collider is centred 0.25 up and 0.5 high, so its underside is at the origin and the
    // piece rests at the floor's top.
    EXPECT_NEAR(piece->GetTransform().Position().y, 0.5f, 0.01f);
}

TEST_F(PhysicsTest, ASecondColliderOnAnObjectIsReportedAndIgnored) {
    Floor();
    Rigidbody& box = Body("Box", {0, 2, 0});
    // Had this 4 m cube been used, the box would rest at 2.5; the 1.0 expected below belongs to
    // the first collider.
    box.GetGameObject().AddComponent<BoxCollider>()->size = glm::vec3(4.0f);
    runtime.StepSeconds(2.0);
    EXPECT_TRUE(log->Contains("'Box' has a second BoxCollider"));
    EXPECT_NEAR(box.GetTransform().Position().y, 1.0f, 0.01f);
}

// Each row spoils one input of a live body or its world. Bad position, rotation or scale is
// reported; bad mass, drag, collider size or gravity is handled without that message.
struct BadCase {
    const char* name;
    std::function<void(Rigidbody&)> spoil;
    bool logged; // a placement the solver cannot take is reported
};

void PrintTo(const BadCase& row, std::ostream* out) {
    *out << row.name;
}

class BadValues : public PhysicsTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BadValues, AreReportedOrReplacedAndNeverReachTheSolver) {
    const BadCase& c = GetParam();
    Floor();
    Rigidbody& body = Body("Spoilt", {0, 3, 0});
    Rigidbody& other = Body("Other", {3, 3, 0});
    // After half a second both boxes are still falling, so the bad value arrives in the middle of
    // a simulation. Other is then about 0.8 m above its resting height and has to finish its fall
    // even when the world's gravity is NaN.
    runtime.StepSeconds(0.5);
    c.spoil(body);
    runtime.StepSeconds(2.0);

    // Compared as a value, so rows marked false also fail if the message does appear.
    EXPECT_EQ(log->Contains("'Spoilt' has a placement physics cannot take"), c.logged);
    EXPECT_NEAR(other.GetTransform().Position().y, 1.0f, 0.01f); // the world steps on
    const glm::vec3 velocity = body.Velocity();
    EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y) &&
                std::isfinite(velocity.z));
}

constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadValues,
    testing::Values(
        BadCase{"PositionNaN", [](Rigidbody& b) { b.GetTransform().localPosition.y = NotANumber; },
                true},
        BadCase{"ScaleHuge", [](Rigidbody& b) { b.GetTransform().localScale = glm::vec3(1e30f); },
                true},
        BadCase{"RotationZero",
                [](Rigidbody& b) { b.GetTransform().localRotation = glm::quat(0, 0, 0, 0); }, true},
        BadCase{"MassNaN", [](Rigidbody& b) { b.mass = NotANumber; }, false},
        BadCase{"DragInfinite",
                [](Rigidbody& b) { b.drag = std::numeric_limits<float>::infinity(); }, false},
        BadCase{"SizeNaN", [](Rigidbody& b) { b.GetComponent<BoxCollider>()->size.x = NotANumber; },
                false},
        BadCase{"GravityNaN",
                [](Rigidbody& b) { PhysicsWorld::Install(b.GetRuntime()).gravity.x = NotANumber; },
                false}),
    CaseName<BadCase>);

TEST_F(PhysicsTest, ComponentsOutliveAReplacedWorld) {
    Rigidbody& body = Body("Body", {0, 5, 0});
    // Replaces the world while the body is still registered with the old one. The component must
    // not go on using the old world, which is why its velocity is read straight afterwards.
    runtime.Services().Set(std::make_unique<PhysicsWorld>(runtime));
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
    runtime.StepSeconds(0.5);
    EXPECT_EQ(body.GetTransform().Position().y, 5.0f); // out of the new world until re-enabled
    // Switching off and on again is what enters the body into the new world; half a second of fall
    // then takes it to about 3.8.
    body.GetGameObject().SetActive(false);
    body.GetGameObject().SetActive(true);
    runtime.StepSeconds(0.5);
    EXPECT_LT(body.GetTransform().Position().y, 4.0f);
}

} // namespace
