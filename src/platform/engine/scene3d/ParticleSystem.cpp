/*
 * Runs a pool of particles on the CPU and turns the living ones into world-space quads for the
 * renderer. Each Update ages and moves the pool first and then emits what the rate owes, so a new
 * particle first moves a frame later. Emission is tracked as a fractional debt that carries over
 * between frames. RefreshQuads must run after the simulation and before drawing, because Simulate
 * does not touch the quads.
 */
#include "platform/engine/scene3d/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "platform/engine/Random.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/scene3d/SceneRegistry.h"

namespace Engine {

namespace {

// A pool grows no further than this, whatever is authored.
constexpr std::int32_t MostParticles = 100000;

} // namespace

void ParticleSystem::VisitFields(FieldVisitor& v) {
    Field(v, "playOnAwake", playOnAwake);
    Field(v, "looping", looping);
    Field(v, "duration", duration);
    Field(v, "emissionRate", emissionRate);
    Field(v, "maxParticles", maxParticles);
    Field(v, "startLifetime", startLifetime);
    Field(v, "startSpeed", startSpeed);
    Field(v, "startSize", startSize);
    Field(v, "startColor", startColor);
    Field(v, "endColor", endColor);
    Field(v, "sizeOverLifetime", sizeOverLifetime);
    Field(v, "gravity", gravity);
    Field(v, "shape", shape);
    Field(v, "shapeRadius", shapeRadius);
    Field(v, "simulationSpace", simulationSpace);
    Field(v, "texture", texture);
    Field(v, "additive", additive);
}

void ParticleSystem::Awake() {
    Reserve();
    if (playOnAwake)
        Play();
}

void ParticleSystem::OnEnable() {
    SceneRegistry::Of(GetRuntime()).Add(*this);
}

void ParticleSystem::OnDisable() {
    if (auto* registry = GetRuntime().Services().Get<SceneRegistry>())
        registry->Remove(*this);
}

void ParticleSystem::Play() {
    if (!m_Playing) {
        m_CycleTime = 0.0;
        // Only a stopped system starts afresh; calling Play while playing keeps the cycle and the
        // fraction owed.
        m_EmitDebt = 0.0;
    }
    m_Playing = true;
}

void ParticleSystem::Stop() {
    m_Playing = false;
}

void ParticleSystem::Clear() {
    // Leaves m_Playing alone, so a playing system goes on emitting into the emptied pool.
    m_Particles.clear();
    m_Quads->clear();
}

void ParticleSystem::Emit(int n) {
    Reserve();
    for (int i = 0; i < n; ++i)
        EmitOne();
}

void ParticleSystem::Update() {
    Simulate(GetRuntime().GetTime().DeltaTime());
}

void ParticleSystem::Reserve() {
    // A negative maxParticles counts as 0. Capacity only grows, and lowering the limit leaves
    // living particles to die naturally.
    const auto most = static_cast<std::size_t>(std::clamp(maxParticles, 0, MostParticles));
    if (m_Particles.capacity() < most)
        m_Particles.reserve(most);
    if (m_Quads->capacity() < most)
        m_Quads->reserve(most);
}

float ParticleSystem::Pick(glm::vec2 range) {
    // Equal ends draw no random number, so authoring a range instead of a constant shifts the
    // sequence for later draws.
    return range.x == range.y ? range.x : GetRuntime().GetRandom().Range(range.x, range.y);
}

void ParticleSystem::EmitOne() {
    if (m_Particles.size() >= static_cast<std::size_t>(std::clamp(maxParticles, 0, MostParticles)))
        return;
    Random& random = GetRuntime().GetRandom();
    glm::vec3 direction{0, 1, 0};
    glm::vec3 position{0.0f};
    if (shape == ParticleShape::Sphere) {
        // A uniform direction, and a point inside the sphere along it.
        const float z = random.Range(-1.0f, 1.0f);
        const float angle = random.Range(0.0f, 6.2831853f);
        // With z uniform in [-1, 1] and a uniform angle, directions spread evenly over the sphere;
        // max guards the root against rounding below zero.
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        direction = {ring * std::cos(angle), ring * std::sin(angle), z};
        // The cube root spreads points evenly by volume: a draw of 0.125 gives half the radius,
        // which encloses an eighth of the sphere.
        position = direction * (shapeRadius * std::cbrt(random.Value()));
    } else {
        const float angle = random.Range(0.0f, 6.2831853f);
        // The square root does the same by area: a draw of 0.25 gives half the radius, which
        // encloses a quarter of the disc.
        const float r = shapeRadius * std::sqrt(random.Value());
        position = {r * std::cos(angle), r * std::sin(angle), 0.0f};
    }
    Particle particle;
    particle.velocity = direction * Pick(startSpeed);
    particle.position = position;
    if (simulationSpace == ParticleSimulationSpace::World) {
        const glm::mat4 toWorld = GetTransform().LocalToWorldMatrix();
        particle.position = glm::vec3(toWorld * glm::vec4(position, 1.0f));
        // The 3x3 part drops the translation, so the velocity is rotated and scaled but not
        // offset.
        particle.velocity = glm::mat3(toWorld) * particle.velocity;
    }
    // The floor keeps the lifetime above zero, since RefreshQuads divides by it.
    particle.lifetime = std::max(Pick(startLifetime), 1e-4f);
    particle.size = std::max(Pick(startSize), 0.0f);
    m_Particles.push_back(particle);
}

void ParticleSystem::Simulate(float seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0))
        return;
    // Gravity pulls along world y; a local simulation feels it in its own axes.
    glm::vec3 pull{0.0f, gravity, 0.0f};
    if (simulationSpace == ParticleSimulationSpace::Local && gravity != 0.0f) {
        const glm::mat3 toWorld{GetTransform().LocalToWorldMatrix()};
        // A transform squashed to almost no volume has no usable inverse; the pull then stays
        // along local y.
        if (std::abs(glm::determinant(toWorld)) > 1e-12f)
            pull = glm::inverse(toWorld) * pull;
    }
    // Age and move; the dead go by swapping with the last (order is not drawn).
    for (std::size_t i = 0; i < m_Particles.size();) {
        Particle& p = m_Particles[i];
        p.age += seconds;
        // The slack lets a particle die on the frame its lifetime is due even when summed steps
        // fall a hair short.
        if (p.age + 1e-5f >= p.lifetime) {
            p = m_Particles.back();
            m_Particles.pop_back();
            // Index i stays put because the particle swapped in has not been aged yet.
            continue;
        }
        p.velocity += pull * seconds;
        p.position += p.velocity * seconds;
        ++i;
    }
    if (!m_Playing)
        return;
    double emitting = seconds;
    if (!looping) {
        // A last step counts only up to the end: with duration 5 and 4.9 already run, a 0.3 second
        // step emits for 0.1.
        emitting = std::min(emitting, std::max(0.0, static_cast<double>(duration) - m_CycleTime));
    }
    m_CycleTime += seconds;
    if (looping && duration > 0)
        m_CycleTime = std::fmod(m_CycleTime, static_cast<double>(duration));
    // At 25 a second and steps of 0.1, the debt reaches 2.5, emits 2 and keeps 0.5; the next step
    // reaches 3 and emits 3.
    m_EmitDebt += std::max(0.0f, emissionRate) * emitting;
    // A little slack, so that rates times frame lengths summing to whole
    // numbers emit them on time.
    const auto due = static_cast<int>(std::floor(m_EmitDebt + 1e-6));
    // The slack can round up past the debt, hence the floor at zero. Particles due while the pool
    // is full are dropped, not owed.
    m_EmitDebt = std::max(0.0, m_EmitDebt - due);
    Reserve();
    for (int i = 0; i < due; ++i)
        EmitOne();
    if (!looping && m_CycleTime >= duration)
        m_Playing = false;
}

void ParticleSystem::RefreshQuads() {
    const bool local = simulationSpace == ParticleSimulationSpace::Local;
    const glm::mat4 toWorld = local ? GetTransform().LocalToWorldMatrix() : glm::mat4(1.0f);
    // Refilled in place: holders of the shared vector see the new quads, and its capacity is kept.
    m_Quads->clear();
    for (const Particle& p : m_Particles) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        ParticleQuad& quad = m_Quads->emplace_back();
        quad.centre = local ? glm::vec3(toWorld * glm::vec4(p.position, 1.0f)) : p.position;
        // A size of 0.2 with sizeOverLifetime 0 is 0.1 at half life. The transform's scale moves
        // local centres apart but does not change this size.
        quad.size = p.size * (1.0f + (sizeOverLifetime - 1.0f) * t);
        quad.colour = startColor + (endColor - startColor) * t;
    }
}

} // namespace Engine
