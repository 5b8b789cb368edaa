#pragma once

#include <cstdint>

namespace Engine {

// A process-unique, never reused id for GPU-cached resources (textures,
// meshes), so a cache cannot confuse a new resource with a freed one.
std::uint64_t NextResourceId();

} // namespace Engine
