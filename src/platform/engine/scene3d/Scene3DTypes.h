#pragma once

namespace Engine {

class Assets;
class TypeRegistry;

// Registers MeshFilter, MeshRenderer, Camera and Light so scene files can
// author them.
void RegisterScene3DTypes(TypeRegistry& types);
// Registers the Material asset loader (resources/**/NAME.material.json).
void RegisterScene3DAssets(Assets& assets);

} // namespace Engine
