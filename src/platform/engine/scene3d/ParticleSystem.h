#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"
#include "platform/engine/render/RenderScene.h"

namespace Engine {

class TextureAsset;

// Where particles are kept: relative to the system's transform (they move
// with it) or in the world (they stay where they were emitted).
enum class ParticleSimulationSpace { Local = 0, World = 1 };

// Where particles start: inside a sphere, moving outwards from its centre,
// or on a disc in the local XY plane, moving up (local +y).
enum class ParticleShape { Sphere = 0, Disc = 1 };

// Emits and simulates camera-facing particles. Simulated in Update with the
// runtime's scaled delta time and seeded random numbers (repeatable in
// tests); drawn by the scene layer in one batch per system, after the opaque
// meshes, for the cameras whose cullingMask holds the object's layer. The
// particle pool holds maxParticles: a steady frame allocates nothing.
class ParticleSystem final : public Component {
public:
    bool playOnAwake{true};
    bool looping{true};
    float duration{5.0f};      // seconds of emission a cycle
    float emissionRate{10.0f}; // particles a second
    std::int32_t maxParticles{100};
    glm::vec2 startLifetime{1.0f, 2.0f}; // min, max seconds
    glm::vec2 startSpeed{0.5f, 1.0f};    // min, max world units a second
    glm::vec2 startSize{0.1f, 0.2f};     // min, max world units
    glm::vec4 startColor{1, 1, 1, 1};
    glm::vec4 endColor{1, 1, 1, 0}; // lerped to over each particle's life
    float sizeOverLifetime{1.0f};   // size factor at the end of a life
    float gravity{0.0f};            // world y acceleration
    ParticleShape shape{ParticleShape::Sphere};
    float shapeRadius{0.5f};
    ParticleSimulationSpace simulationSpace{ParticleSimulationSpace::Local};
    Ref<TextureAsset> texture{};
    bool additive{false};

    // Starts emitting (from the start of a cycle when stopped).
    void Play();
    // Stops emitting; living particles run out their lives.
    void Stop();
    // Removes every particle at once.
    void Clear();
    // Emits n particles now, playing or not (up to maxParticles).
    void Emit(int n);
    bool IsPlaying() const { return m_Playing; }
    // Emitting, or particles still alive.
    bool IsAlive() const { return m_Playing || !m_Particles.empty(); }
    std::size_t ParticleCount() const { return m_Particles.size(); }

    // The living particles as the renderer draws them, in world space, their
    // colour and size at their age; refreshed by RefreshQuads.
    const std::shared_ptr<std::vector<ParticleQuad>>& Quads() const { return m_Quads; }
    void RefreshQuads();

    void VisitFields(FieldVisitor& v) override;
    // Before the first Update: starts playing when playOnAwake.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Ages, moves and emits particles by the frame's scaled delta time.
    void Update() override;

    // Advances the simulation by `seconds` (Update passes the frame's).
    void Simulate(float seconds);

private:
    struct Particle {
        glm::vec3 position{0.0f}; // in the simulation space
        glm::vec3 velocity{0.0f};
        float age{0.0f};
        float lifetime{1.0f};
        float size{1.0f};
    };

    void Reserve();
    void EmitOne();
    float Pick(glm::vec2 range);

    std::vector<Particle> m_Particles{};
    std::shared_ptr<std::vector<ParticleQuad>> m_Quads{
        std::make_shared<std::vector<ParticleQuad>>()};
    bool m_Playing{false};
    double m_CycleTime{0.0};
    double m_EmitDebt{0.0};
};

} // namespace Engine

template <> struct Engine::EnumInfo<Engine::ParticleSimulationSpace> {
    static constexpr EnumEntry entries[] = {{"Local", 0}, {"World", 1}};
};

template <> struct Engine::EnumInfo<Engine::ParticleShape> {
    static constexpr EnumEntry entries[] = {{"Sphere", 0}, {"Disc", 1}};
};
