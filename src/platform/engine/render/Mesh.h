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
// so a renderer caches GPU buffers per mesh and revision; a copy is a new
// mesh with an id of its own. Triangles are wound so that the cross product
// of their first two edges points out of the surface. Texture coordinates
// have (0, 0) at the bottom left of the picture and v running up it.
class Mesh {
public:
    Mesh();
    Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    // The unit box centred on the origin (side 1): 24 vertices, four per face
    // with the face's normal, in the block mesh's order (corners named by the
    // two other axes):
    //    0..3           z = +0.5: (+x,-y) (-x,-y) (+x,+y) (-x,+y)
    //    4, 5, 8, 9     y = +0.5: (+x,-z) (-x,-z) (+x,+z) (-x,+z)
    //    6, 7, 10, 11   z = -0.5: (+x,-y) (-x,-y) (+x,+y) (-x,+y)
    //    12..15         y = -0.5: (+x,-z) (+x,+z) (-x,+z) (-x,-z)
    //    16..19         x = -0.5: (-y,+z) (+y,+z) (+y,-z) (-y,-z)
    //    20..23         x = +0.5: (-y,-z) (+y,-z) (+y,+z) (-y,+z)
    // Each face maps the whole picture, upright and unmirrored as seen from
    // outside by a camera (which looks along +z with +x to its right).
    static std::shared_ptr<Mesh> Cube();
    // A quad in the XY plane, centred, side 1, facing -Z (towards a camera
    // with no rotation), the picture upright on it.
    static std::shared_ptr<Mesh> Quad();

    const std::vector<MeshVertex>& Vertices() const { return m_Vertices; }
    const std::vector<std::uint32_t>& Indices() const { return m_Indices; }
    void Replace(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);
    // Rewrites UVs only (block faces carrying a picture across cuts).
    void SetUvs(const std::vector<glm::vec2>& uvs);

    // The box around the vertices (zero when there are none).
    glm::vec3 BoundsMin() const { return m_BoundsMin; }
    glm::vec3 BoundsMax() const { return m_BoundsMax; }

    std::uint64_t MeshId() const { return m_MeshId; }
    std::uint64_t Revision() const { return m_Revision; }

private:
    std::vector<MeshVertex> m_Vertices{};
    void UpdateBounds();

    std::vector<std::uint32_t> m_Indices{};
    glm::vec3 m_BoundsMin{0.0f};
    glm::vec3 m_BoundsMax{0.0f};
    std::uint64_t m_MeshId{0};
    std::uint64_t m_Revision{1};
};

} // namespace Engine
