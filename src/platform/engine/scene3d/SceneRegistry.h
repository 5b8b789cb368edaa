#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Ref.h"

namespace Engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class Runtime;

// The active and enabled cameras, lights, mesh renderers and particle systems of a runtime, in
// the order they were enabled. They add themselves in OnEnable and leave in
// OnDisable, so the scene renderer never walks the object tree. A runtime
// service, installed on first use.
class SceneRegistry {
public:
    void Add(Camera& camera);
    void Add(Light& light);
    void Add(MeshRenderer& renderer);
    void Add(ParticleSystem& system);
    void Remove(const Camera& camera);
    void Remove(const Light& light);
    void Remove(const MeshRenderer& renderer);
    void Remove(const ParticleSystem& system);

    const std::vector<Ref<Camera>>& Cameras() const { return m_Cameras; }
    const std::vector<Ref<Light>>& Lights() const { return m_Lights; }
    const std::vector<Ref<MeshRenderer>>& Renderers() const { return m_Renderers; }
    const std::vector<Ref<ParticleSystem>>& ParticleSystems() const { return m_ParticleSystems; }

    static SceneRegistry& Of(Runtime& runtime);

private:
    std::vector<Ref<Camera>> m_Cameras;
    std::vector<Ref<Light>> m_Lights;
    std::vector<Ref<MeshRenderer>> m_Renderers;
    std::vector<Ref<ParticleSystem>> m_ParticleSystems;
};

} // namespace Engine
