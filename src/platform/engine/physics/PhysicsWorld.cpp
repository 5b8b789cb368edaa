#include "platform/engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Rigidbody.h"

namespace Engine {

namespace {

// Below this a box side or a scale factor counts as this: a flat or zero
// scale would give the solver a degenerate box.
constexpr float MinExtent = 1e-4f;
constexpr float MinMass = 1e-4f;
// A body slower than these for the sleeping delay (two seconds) sleeps.
constexpr float SleepLinear = 0.1f;
constexpr float SleepAngular = 0.1f;

enum class Kind { Static, Kinematic, Dynamic };

// A transform's world placement composed as Transform itself composes it
// (position, rotation and the lossy scale), without building matrices.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

Pose Under(const Pose& up, const Transform& transform) {
    return {up.position + up.rotation * (up.scale * transform.localPosition),
            up.rotation * transform.localRotation, up.scale * transform.localScale};
}

Pose WorldPose(const Transform& transform) {
    const Transform* parent = transform.Parent();
    if (!parent)
        return {transform.localPosition, transform.localRotation, transform.localScale};
    return Under(WorldPose(*parent), transform);
}

// World poses during the walk before a step, when no transform changes: the
// blocks of a tower share their parent, whose pose is worked out once.
class PoseCache {
public:
    Pose Of(const Transform& transform) {
        const Transform* parent = transform.Parent();
        if (!parent)
            return {transform.localPosition, transform.localRotation, transform.localScale};
        if (parent != m_Parent) {
            m_ParentPose = WorldPose(*parent);
            m_Parent = parent;
        }
        return Under(m_ParentPose, transform);
    }

private:
    const Transform* m_Parent{nullptr};
    Pose m_ParentPose;
};

btVector3 ToBullet(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}

glm::vec3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

btQuaternion ToBullet(const glm::quat& q) {
    const glm::quat n = glm::normalize(q);
    return {n.x, n.y, n.z, n.w};
}

glm::quat FromBullet(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// Values the solver can take: finite, and within a size where single
// precision still resolves a millimetre or so.
constexpr float Farthest = 1e6f;

bool Usable(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
           std::abs(v.x) < Farthest && std::abs(v.y) < Farthest && std::abs(v.z) < Farthest;
}

bool Usable(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           glm::dot(q, q) > 1e-12f;
}

bool Usable(const Pose& pose) {
    return Usable(pose.position) && Usable(pose.rotation) && Usable(pose.scale);
}

float UsableOr(float value, float otherwise) {
    return std::isfinite(value) && std::abs(value) < Farthest ? value : otherwise;
}

glm::vec3 AtLeast(const glm::vec3& v, float least) {
    return glm::max(glm::abs(v), glm::vec3(least));
}

// Bullet damps by v * (1 - d)^dt; the component's drag means v / (1 + drag * dt)
// per step, so d is chosen to match at the step length.
float Damping(float drag, float step) {
    if (drag <= 0.0f || step <= 0.0f)
        return 0.0f;
    const double kept = std::pow(1.0 + static_cast<double>(drag) * step, -1.0 / step);
    return std::clamp(static_cast<float>(1.0 - kept), 0.0f, 1.0f);
}

} // namespace

struct PhysicsWorld::Body {
    PhysicsWorld* world{nullptr};
    GameObject* object{nullptr};
    // The object's transform, looked up again for each step (a UI object's
    // placement can be replaced by a RectTransform between steps).
    Transform* transform{nullptr};
    Rigidbody* rigidbody{nullptr};
    BoxCollider* collider{nullptr};
    std::size_t index{0}; // in Impl::bodies

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> solid;
    Kind kind{Kind::Static};
    bool inWorld{false};
    // A component left or changed while its object was going inactive: made
    // again at the next step, by when the rest of the object may have gone too.
    bool stale{false};
    bool reported{false}; // an unusable transform was logged
    // The next pose taken from the transform is a jump, not a move: no
    // velocity comes of it.
    bool teleport{true};

    // What the solver's body was last made from.
    glm::vec3 size{1.0f};   // collider size the shape was made for (local units)
    glm::vec3 center{0.0f}; // collider centre (local units)
    glm::vec3 scale{1.0f};  // world scale the shape is scaled by
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float mass{0.0f};
    float drag{-1.0f};
    float angularDrag{-1.0f};
    float dampingStep{0.0f};
    bool useGravity{true};
    glm::vec3 gravity{0.0f};
    // Dynamic bodies: the local values last written into the transform, so a
    // write by anyone else reads as a teleport while a parent's move does not.
    glm::vec3 writtenPosition{0.0f};
    glm::quat writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};

    Kind WantedKind() const {
        if (!rigidbody)
            return Kind::Static;
        return rigidbody->isKinematic ? Kind::Kinematic : Kind::Dynamic;
    }
    glm::vec3 WantedSize() const {
        return collider && Usable(collider->size) ? collider->size : glm::vec3(1.0f);
    }
    glm::vec3 WantedCenter() const {
        return collider && Usable(collider->center) ? collider->center : glm::vec3(0.0f);
    }

    // The solver's transform for an object pose: the box centre, unrotated
    // offset by the scaled collider centre.
    btTransform SolverTransform(const Pose& pose) const {
        const glm::quat turned = glm::normalize(pose.rotation);
        const glm::vec3 offset = turned * (center * pose.scale);
        return btTransform(ToBullet(turned), ToBullet(pose.position + offset));
    }
};

struct PhysicsWorld::Impl {
    explicit Impl(Runtime& owner) : runtime(owner) {
        // Only bodies that moved have their bounds refreshed; static colliders
        // that move are refreshed by hand.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // The solver's world reaches into its bodies when it goes, so they
        // leave it first.
        for (auto& body : bodies)
            if (body->inWorld)
                world.removeRigidBody(body->solid.get());
    }

    Runtime& runtime;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<std::unique_ptr<Body>> bodies;
    std::unordered_map<const GameObject*, Body*> byObject;
    Delegate<void(float)> stepHandler;
    PoseCache poses;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f}; // the last usable PhysicsWorld::gravity
};

// ---------------------------------------------------------------- set-up

PhysicsWorld::PhysicsWorld(Runtime& runtime) : m_Impl(std::make_unique<Impl>(runtime)) {
    // A handler capturing one pointer fits a function's own storage, so the
    // event's per-call copy of its handlers allocates nothing for it.
    m_Impl->stepHandler = Delegate<void(float)>([this](float seconds) { Step(seconds); });
    runtime.PhysicsStep().Add(m_Impl->stepHandler);
}

PhysicsWorld::~PhysicsWorld() {
    m_Impl->runtime.PhysicsStep().Remove(m_Impl->stepHandler);
    for (auto& body : m_Impl->bodies) {
        if (body->rigidbody)
            body->rigidbody->m_Body = nullptr;
        if (body->collider)
            body->collider->m_Body = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Install(Runtime& runtime) {
    if (PhysicsWorld* found = Find(runtime))
        return *found;
    return *runtime.Services().Set(std::make_unique<PhysicsWorld>(runtime));
}

PhysicsWorld* PhysicsWorld::Find(Runtime& runtime) {
    return runtime.Services().Get<PhysicsWorld>();
}

std::size_t PhysicsWorld::BodyCount() const {
    return m_Impl->bodies.size();
}

std::size_t PhysicsWorld::AwakeBodyCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_Impl->bodies.begin(), m_Impl->bodies.end(), [](const auto& body) {
            return body->kind != Kind::Static && body->solid->isActive();
        }));
}

// ---------------------------------------------------------------- membership

PhysicsWorld::Body& PhysicsWorld::BodyOf(GameObject& object) {
    if (auto it = m_Impl->byObject.find(&object); it != m_Impl->byObject.end())
        return *it->second;
    auto body = std::make_unique<Body>();
    body->world = this;
    body->object = &object;
    body->transform = &object.GetTransform();
    body->index = m_Impl->bodies.size();
    Body& raw = *body;
    m_Impl->bodies.push_back(std::move(body));
    m_Impl->byObject.emplace(&object, &raw);
    return raw;
}

void PhysicsWorld::Attach(Rigidbody& rigidbody) {
    if (rigidbody.m_Body)
        return;
    Body& body = BodyOf(rigidbody.GetGameObject());
    if (body.rigidbody) {
        m_Impl->runtime.GetLog().Warning("'" + rigidbody.Name() +
                                         "' has a second Rigidbody; only the first one moves it");
        return;
    }
    body.rigidbody = &rigidbody;
    rigidbody.m_Body = &body;
    // Coming (back) into the world: at rest, where the transform is.
    if (body.solid) {
        body.solid->setLinearVelocity(btVector3(0, 0, 0));
        body.solid->setAngularVelocity(btVector3(0, 0, 0));
    }
    Rebuild(body);
}

void PhysicsWorld::Detach(Rigidbody& rigidbody) {
    Body* body = rigidbody.m_Body;
    if (!body)
        return;
    rigidbody.m_Body = nullptr;
    body->rigidbody = nullptr;
    if (body->collider)
        body->stale = true;
    else
        Release(*body);
}

void PhysicsWorld::Attach(BoxCollider& collider) {
    if (collider.m_Body)
        return;
    Body& body = BodyOf(collider.GetGameObject());
    if (body.collider) {
        m_Impl->runtime.GetLog().Warning("'" + collider.Name() +
                                         "' has a second BoxCollider; only the first one collides");
        return;
    }
    body.collider = &collider;
    collider.m_Body = &body;
    Rebuild(body);
}

void PhysicsWorld::Detach(BoxCollider& collider) {
    Body* body = collider.m_Body;
    if (!body)
        return;
    collider.m_Body = nullptr;
    body->collider = nullptr;
    if (body->rigidbody)
        body->stale = true;
    else
        Release(*body);
}

void PhysicsWorld::Release(Body& body) {
    if (body.inWorld)
        m_Impl->world.removeRigidBody(body.solid.get());
    WakeDynamicBodies(); // what rested on it must fall
    m_Impl->byObject.erase(body.object);
    auto& bodies = m_Impl->bodies;
    const std::size_t index = body.index;
    if (index + 1 != bodies.size()) {
        std::swap(bodies[index], bodies.back());
        bodies[index]->index = index;
    }
    bodies.pop_back(); // frees `body`
}

// Makes the solver's body again from the components: its shape, kind, mass
// and pose (taken from the transform as a jump). Velocities are kept.
void PhysicsWorld::Rebuild(Body& body) {
    btDiscreteDynamicsWorld& world = m_Impl->world;
    if (body.inWorld) {
        world.removeRigidBody(body.solid.get());
        body.inWorld = false;
    }
    body.stale = false;
    body.transform = &body.object->GetTransform();
    Pose pose = WorldPose(*body.transform);
    if (!Usable(pose)) {
        Unusable(body);
        pose = Pose{}; // somewhere the solver can hold it until it is placed again
    }
    body.kind = body.WantedKind();
    body.size = body.WantedSize();
    body.center = body.WantedCenter();
    body.scale = pose.scale;

    // Margins are zero: box pairs are met by the exact box-box test, and a
    // margin would round off (or swallow) thin pieces.
    std::unique_ptr<btCollisionShape> shape;
    if (body.collider) {
        shape = std::make_unique<btBoxShape>(ToBullet(AtLeast(body.size * 0.5f, MinExtent)));
        shape->setMargin(0.0f);
        shape->setLocalScaling(ToBullet(AtLeast(body.scale, MinExtent)));
    } else {
        shape = std::make_unique<btEmptyShape>();
    }
    if (!body.solid) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape.get());
        body.solid = std::make_unique<btRigidBody>(info);
        body.solid->setSleepingThresholds(SleepLinear, SleepAngular);
    } else {
        body.solid->setCollisionShape(shape.get());
    }
    body.shape = std::move(shape); // the old shape goes once nothing uses it

    btRigidBody& solid = *body.solid;
    int flags = solid.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    solid.setFlags(solid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.mass = -1.0f; // made again below for dynamic bodies
    switch (body.kind) {
    case Kind::Static:
        solid.setMassProps(0.0f, btVector3(0, 0, 0));
        solid.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        solid.setLinearVelocity(btVector3(0, 0, 0));
        solid.setAngularVelocity(btVector3(0, 0, 0));
        solid.forceActivationState(ISLAND_SLEEPING);
        break;
    case Kind::Kinematic:
        solid.setMassProps(0.0f, btVector3(0, 0, 0));
        solid.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        solid.setGravity(btVector3(0, 0, 0));
        solid.forceActivationState(DISABLE_DEACTIVATION);
        break;
    case Kind::Dynamic:
        solid.setCollisionFlags(flags);
        UpdateDynamics(body, m_Impl->runtime.GetTime().FixedStep());
        solid.forceActivationState(ACTIVE_TAG);
        solid.setDeactivationTime(0.0f);
        break;
    }
    body.position = pose.position;
    body.rotation = pose.rotation;
    const btTransform placed = body.SolverTransform(pose);
    solid.setWorldTransform(placed);
    solid.setInterpolationWorldTransform(placed);
    body.writtenPosition = body.transform->localPosition;
    body.writtenRotation = body.transform->localRotation;
    // A transform written after this (in the same frame) is still a jump.
    body.teleport = true;
    world.addRigidBody(&solid);
    body.inWorld = true;
    if (body.kind == Kind::Static)
        world.updateSingleAabb(&solid);
    WakeDynamicBodies(); // what rested on it, or on what it was, must feel the change
}

// Mass, inertia, gravity and damping of a dynamic body, made again when the
// Rigidbody's fields, the world's gravity or the shape's scale changed.
void PhysicsWorld::UpdateDynamics(Body& body, float step) {
    const Rigidbody& rigidbody = *body.rigidbody;
    btRigidBody& solid = *body.solid;
    const float mass = std::max(UsableOr(rigidbody.mass, 1.0f), MinMass);
    bool massChanged = false;
    if (mass != body.mass) {
        btVector3 inertia(0, 0, 0);
        if (body.collider) {
            body.shape->calculateLocalInertia(mass, inertia);
        } else {
            const float unit = mass / 6.0f; // a unit cube's
            inertia = btVector3(unit, unit, unit);
        }
        solid.setMassProps(mass, inertia);
        solid.updateInertiaTensor();
        body.mass = mass;
        massChanged = true;
    }
    // The solver keeps gravity as a force, so it is set again with the mass.
    const glm::vec3 wanted = rigidbody.useGravity ? m_Impl->gravity : glm::vec3(0.0f);
    if (massChanged || wanted != body.gravity) {
        solid.setGravity(ToBullet(wanted));
        body.gravity = wanted;
    }
    if (rigidbody.drag != body.drag || rigidbody.angularDrag != body.angularDrag ||
        step != body.dampingStep) {
        solid.setDamping(Damping(UsableOr(rigidbody.drag, 0.0f), step),
                         Damping(UsableOr(rigidbody.angularDrag, 0.0f), step));
        body.drag = rigidbody.drag;
        body.angularDrag = rigidbody.angularDrag;
        body.dampingStep = step;
    }
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Step(float seconds) {
    if (seconds <= 0.0f)
        return;
    if (Usable(gravity))
        m_Impl->gravity = gravity; // otherwise the last usable one stays
    bool wake = false;
    m_Impl->poses = PoseCache{}; // transforms have changed since the last walk
    // Bodies may be rebuilt below, but none is added or removed.
    for (auto& body : m_Impl->bodies) {
        body->transform = &body->object->GetTransform();
        wake |= TakeTransform(*body, seconds);
    }
    if (wake)
        WakeDynamicBodies();
    m_Impl->world.stepSimulation(seconds, 0, seconds);
    for (auto& body : m_Impl->bodies)
        if (body->kind == Kind::Dynamic)
            GiveTransform(*body);
}

// Before a step: the body catches up with its components and its transform.
// Returns true when sleeping bodies must wake: a static collider moved, or a
// body changed its kind or shape.
bool PhysicsWorld::TakeTransform(Body& body, float step) {
    if (body.stale || body.WantedKind() != body.kind || body.WantedSize() != body.size) {
        Rebuild(body);
        body.teleport = false; // placed where the transform is now
        return false;
    }
    const Transform& transform = *body.transform;
    const Pose pose = m_Impl->poses.Of(transform);
    if (!Usable(pose)) {
        Unusable(body); // it stays as it was
        return false;
    }
    btRigidBody& solid = *body.solid;
    const bool rescaled = pose.scale != body.scale;
    if (rescaled) {
        solid.getCollisionShape()->setLocalScaling(ToBullet(AtLeast(pose.scale, MinExtent)));
        // Contacts found with the old size would hold on to it.
        m_Impl->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
            solid.getBroadphaseHandle(), &m_Impl->dispatcher);
        body.scale = pose.scale;
        body.mass = -1.0f; // inertia follows the shape
    }
    const bool recentred = body.WantedCenter() != body.center;
    body.center = body.WantedCenter();

    switch (body.kind) {
    case Kind::Static: {
        if (!rescaled && !recentred && pose.position == body.position &&
            pose.rotation == body.rotation)
            return false;
        const btTransform placed = body.SolverTransform(pose);
        solid.setWorldTransform(placed);
        solid.setInterpolationWorldTransform(placed);
        m_Impl->world.updateSingleAabb(&solid);
        body.position = pose.position;
        body.rotation = pose.rotation;
        return true;
    }
    case Kind::Kinematic: {
        // Moved by its transform: the solver derives the velocity from the
        // last pose to this one, unless this one is a jump.
        const btTransform placed = body.SolverTransform(pose);
        solid.setWorldTransform(placed);
        if (body.teleport)
            solid.setInterpolationWorldTransform(placed);
        body.teleport = false;
        body.position = pose.position;
        body.rotation = pose.rotation;
        return false;
    }
    case Kind::Dynamic: {
        UpdateDynamics(body, step);
        const bool moved = transform.localPosition != body.writtenPosition ||
                           transform.localRotation != body.writtenRotation;
        if (moved || recentred) {
            // Placed by someone else since the last step: it jumps there and
            // keeps its velocity.
            const btTransform placed = body.SolverTransform(pose);
            solid.setWorldTransform(placed);
            solid.setInterpolationWorldTransform(placed);
            body.writtenPosition = transform.localPosition;
            body.writtenRotation = transform.localRotation;
        }
        if (moved || recentred || rescaled)
            solid.activate(true);
        return rescaled; // what rests on it feels the new size
    }
    }
    return false;
}

// A transform the solver cannot take: said once per body, then its body
// holds its last usable pose.
void PhysicsWorld::Unusable(Body& body) {
    if (body.reported)
        return;
    body.reported = true;
    m_Impl->runtime.GetLog().Warning(
        "'" + body.object->Name() +
        "' has a placement physics cannot take (not finite, or farther or larger than a "
        "million metres); its body keeps its last usable one");
}

// After a step: a dynamic body's pose goes into its transform, in world terms,
// so it keeps its world placement whatever its parent does.
void PhysicsWorld::GiveTransform(Body& body) {
    const btTransform& placed = body.solid->getWorldTransform();
    const glm::quat rotation = FromBullet(placed.getRotation());
    Transform& transform = *body.transform;
    const glm::vec3 offset = rotation * (body.center * body.scale);
    transform.SetRotation(rotation);
    transform.SetPosition(FromBullet(placed.getOrigin()) - offset);
    body.writtenPosition = transform.localPosition;
    body.writtenRotation = transform.localRotation;
}

// The solver does not wake what rests on a static collider that moves,
// shrinks or goes, nor on a body that is rebuilt; dynamic bodies are woken by
// hand (there are few of them).
void PhysicsWorld::WakeDynamicBodies() {
    for (auto& body : m_Impl->bodies)
        if (body->kind == Kind::Dynamic && !body->solid->isActive())
            body->solid->activate(true);
}

// ---------------------------------------------------------------- body state

void PhysicsWorld::Refresh(Body& body) {
    if (body.WantedKind() == body.kind)
        return;
    // An object going inactive (a pooled piece put away) leaves the world in
    // a moment: its body is not made again for nothing.
    if (body.rigidbody && body.rigidbody->IsActiveAndEnabled())
        body.world->Rebuild(body);
    else
        body.stale = true;
}

glm::vec3 PhysicsWorld::Velocity(const Body& body) {
    return body.kind == Kind::Static ? glm::vec3(0.0f)
                                     : FromBullet(body.solid->getLinearVelocity());
}

void PhysicsWorld::SetVelocity(Body& body, const glm::vec3& velocity) {
    if (body.kind != Kind::Dynamic)
        return;
    body.solid->setLinearVelocity(ToBullet(velocity));
    body.solid->activate(true);
}

glm::vec3 PhysicsWorld::AngularVelocity(const Body& body) {
    return body.kind == Kind::Static ? glm::vec3(0.0f)
                                     : FromBullet(body.solid->getAngularVelocity());
}

void PhysicsWorld::SetAngularVelocity(Body& body, const glm::vec3& velocity) {
    if (body.kind != Kind::Dynamic)
        return;
    body.solid->setAngularVelocity(ToBullet(velocity));
    body.solid->activate(true);
}

bool PhysicsWorld::IsSleeping(const Body& body) {
    return body.kind == Kind::Dynamic && !body.solid->isActive();
}

void PhysicsWorld::WakeUp(Body& body) {
    if (body.kind == Kind::Dynamic)
        body.solid->activate(true);
}

} // namespace Engine
