/*
 * Makes the 3D components and the material asset known to the engine's registries; a component
 * type has to be registered here before scene files can author it, and the asset loader is
 * registered by a separate call.
 */
#include "platform/engine/scene3d/Scene3DTypes.h"

#include "platform/engine/Assets.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/Light.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "platform/engine/scene3d/ParticleSystem.h"

namespace Engine {

void RegisterScene3DTypes(TypeRegistry& types) {
    types.RegisterComponent<MeshFilter>();
    types.RegisterComponent<MeshRenderer>();
    types.RegisterComponent<Camera>();
    types.RegisterComponent<Light>();
    types.RegisterComponent<ParticleSystem>();
}

void RegisterScene3DAssets(Assets& assets) {
    Material::RegisterLoader(assets);
}

} // namespace Engine
