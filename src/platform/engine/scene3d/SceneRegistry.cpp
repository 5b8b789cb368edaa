/*
 * Keeps one list of handles per kind of scene component, each in enable order. Every Add and
 * Remove goes through the same two helpers, which also drop handles whose objects are gone. The
 * lists are handed out by reference, so enabling or disabling a component while walking its list
 * invalidates the walk.
 */
#include "platform/engine/scene3d/SceneRegistry.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/Light.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "platform/engine/scene3d/ParticleSystem.h"

namespace Engine {

namespace {

// Dead handles go whenever the list is touched.
template <class T> void Erase(std::vector<Ref<T>>& list, const T& item) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.Get() == &item; });
}

// Erasing first prevents duplicates and moves a re-added item to the end: with A and B listed,
// adding A again gives B, A.
template <class T> void Insert(std::vector<Ref<T>>& list, T& item) {
    Erase(list, item);
    list.emplace_back(item);
}

} // namespace

void SceneRegistry::Add(Camera& camera) {
    Insert(m_Cameras, camera);
}

void SceneRegistry::Add(Light& light) {
    Insert(m_Lights, light);
}

void SceneRegistry::Add(MeshRenderer& renderer) {
    Insert(m_Renderers, renderer);
}

void SceneRegistry::Add(ParticleSystem& system) {
    Insert(m_ParticleSystems, system);
}

void SceneRegistry::Remove(const ParticleSystem& system) {
    Erase(m_ParticleSystems, system);
}

void SceneRegistry::Remove(const Camera& camera) {
    Erase(m_Cameras, camera);
}

void SceneRegistry::Remove(const Light& light) {
    Erase(m_Lights, light);
}

void SceneRegistry::Remove(const MeshRenderer& renderer) {
    Erase(m_Renderers, renderer);
}

// Installs the registry when there is none, so the reference is usable at once.
SceneRegistry& SceneRegistry::Of(Runtime& runtime) {
    return runtime.Services().GetOrAdd<SceneRegistry>();
}

} // namespace Engine
