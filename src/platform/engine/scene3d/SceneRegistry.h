#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Ref.h"

namespace Engine {

class Camera;
class Light;
class MeshRenderer;
class Runtime;

// The active and enabled cameras, lights and mesh renderers of a runtime, in
// the order they were enabled. They add themselves in OnEnable and leave in
// OnDisable, so the scene renderer never walks the object tree. A runtime
// service, installed on first use.
class SceneRegistry {
public:
    void Add(Camera& camera) { Insert(m_Cameras, camera); }
    void Add(Light& light) { Insert(m_Lights, light); }
    void Add(MeshRenderer& renderer) { Insert(m_Renderers, renderer); }
    void Remove(const Camera& camera) { Erase(m_Cameras, camera); }
    void Remove(const Light& light) { Erase(m_Lights, light); }
    void Remove(const MeshRenderer& renderer) { Erase(m_Renderers, renderer); }

    const std::vector<Ref<Camera>>& Cameras() const { return m_Cameras; }
    const std::vector<Ref<Light>>& Lights() const { return m_Lights; }
    const std::vector<Ref<MeshRenderer>>& Renderers() const { return m_Renderers; }

    static SceneRegistry& Of(Runtime& runtime);

private:
    template <class T> static void Insert(std::vector<Ref<T>>& list, T& item) {
        Erase(list, item);
        list.emplace_back(item);
    }
    template <class T> static void Erase(std::vector<Ref<T>>& list, const T& item) {
        std::erase_if(list, [&](const Ref<T>& r) { return !r || r.Get() == &item; });
    }

    std::vector<Ref<Camera>> m_Cameras;
    std::vector<Ref<Light>> m_Lights;
    std::vector<Ref<MeshRenderer>> m_Renderers;
};

} // namespace Engine
