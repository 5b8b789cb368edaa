#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/render/TextureSource.h"

namespace Engine {

struct MeshVertex {
    glm::vec3 position{0, 0, 0};
    glm::vec3 normal{0, 1, 0};
    glm::vec2 uv{0, 0};
};

// Triangle-list geometry for the 3-D pass. Shares the id scheme of textures
// so a renderer caches GPU buffers per mesh and revision.
class Mesh {
public:
    Mesh();
    Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);

    // A unit cube centred on the origin (side 1), with per-face normals and UVs.
    static std::shared_ptr<Mesh> Cube();
    // A quad in the XY plane, centred, side 1, facing +Z.
    static std::shared_ptr<Mesh> Quad();

    const std::vector<MeshVertex>& Vertices() const { return m_Vertices; }
    const std::vector<std::uint32_t>& Indices() const { return m_Indices; }
    void Replace(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);
    // Rewrites UVs only (block faces carrying a picture across cuts).
    void SetUvs(const std::vector<glm::vec2>& uvs);

    std::uint64_t MeshId() const { return m_MeshId; }
    std::uint64_t Revision() const { return m_Revision; }

private:
    std::vector<MeshVertex> m_Vertices{};
    std::vector<std::uint32_t> m_Indices{};
    std::uint64_t m_MeshId{0};
    std::uint64_t m_Revision{1};
};

} // namespace Engine
