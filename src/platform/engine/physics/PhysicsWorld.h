#pragma once

#include <cstddef>
#include <memory>

#include <glm/vec3.hpp>

namespace Engine {

class BoxCollider;
class GameObject;
class Rigidbody;
class Runtime;

// The runtime's physics scene (one per Runtime, a service): every enabled
// Rigidbody and BoxCollider of active objects, one body per object. It steps
// once per Runtime::PhysicsStep() handler call, at the runtime's fixed step
// (Time::FixedStep()). Before a step, static colliders and kinematic bodies
// take their transforms' world pose and collider scales are checked; after
// it, dynamic bodies write their world pose into their transforms.
// Units: metres, kilograms, seconds, radians.
class PhysicsWorld {
public:
    // One object's body: defined with the solver, opaque elsewhere.
    struct Body;

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    explicit PhysicsWorld(Runtime& runtime);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld();

    // The runtime's world, made (and hooked to PhysicsStep) on first use.
    // Components install it themselves when they enable; the app may call it
    // at start-up to set gravity first.
    static PhysicsWorld& Install(Runtime& runtime);
    // The runtime's world, or null when none was installed.
    static PhysicsWorld* Find(Runtime& runtime);

    // One step of `seconds`: transforms in, solve, transforms out. Called by
    // the runtime's PhysicsStep event.
    void Step(float seconds);

    // Bodies in the world, and those among them not asleep (static colliders
    // count as bodies, never as awake).
    std::size_t BodyCount() const;
    std::size_t AwakeBodyCount() const;

    // --- used by Rigidbody and BoxCollider ---
    void Attach(Rigidbody& rigidbody);
    void Detach(Rigidbody& rigidbody);
    void Attach(BoxCollider& collider);
    void Detach(BoxCollider& collider);

    // Makes the body again at once when its Rigidbody changed kind.
    static void Refresh(Body& body);
    static glm::vec3 Velocity(const Body& body);
    static void SetVelocity(Body& body, const glm::vec3& velocity);
    static glm::vec3 AngularVelocity(const Body& body);
    static void SetAngularVelocity(Body& body, const glm::vec3& velocity);
    static bool IsSleeping(const Body& body);
    static void WakeUp(Body& body);

private:
    struct Impl;

    Body& BodyOf(GameObject& object);
    void Rebuild(Body& body);
    void Release(Body& body);
    void UpdateDynamics(Body& body, float step);
    bool TakeTransform(Body& body, float step);
    static void GiveTransform(Body& body);
    void Unusable(Body& body);
    void WakeDynamicBodies();

    std::unique_ptr<Impl> m_Impl;
};

} // namespace Engine
