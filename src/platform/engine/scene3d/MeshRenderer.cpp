/*
 * Chooses the material for an object's mesh and keeps the component listed in the SceneRegistry
 * while it is enabled, where the scene renderer finds it.
 */
#include "platform/engine/scene3d/MeshRenderer.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/SceneRegistry.h"

namespace Engine {

void MeshRenderer::SetMaterial(std::shared_ptr<Material> replacement) {
    m_CodeMaterial = std::move(replacement);
}

Material* MeshRenderer::CurrentMaterial() const {
    // The pointer is borrowed: do not keep it across a SetMaterial call.
    return m_CodeMaterial ? m_CodeMaterial.get() : material.Get();
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
    Field(v, "material", material);
    Field(v, "castShadows", castShadows);
    Field(v, "receiveShadows", receiveShadows);
}

void MeshRenderer::OnEnable() {
    SceneRegistry::Of(GetRuntime()).Add(*this);
}

void MeshRenderer::OnDisable() {
    // Get, unlike Of, does not install a registry merely to leave it.
    if (auto* registry = GetRuntime().Services().Get<SceneRegistry>())
        registry->Remove(*this);
}

} // namespace Engine
