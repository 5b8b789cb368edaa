#include "platform/engine/render/Mesh.h"

#include <algorithm>
#include <array>

#include <glm/geometric.hpp>

#include "platform/engine/render/NextResourceId.h"

namespace Engine {

Mesh::Mesh() : m_MeshId(NextResourceId()) {}

Mesh::Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices)
    : m_Vertices(std::move(vertices)), m_Indices(std::move(indices)), m_MeshId(NextResourceId()) {
    UpdateBounds();
}

Mesh::Mesh(const Mesh& other)
    : m_Vertices(other.m_Vertices), m_Indices(other.m_Indices), m_BoundsMin(other.m_BoundsMin),
      m_BoundsMax(other.m_BoundsMax), m_MeshId(NextResourceId()) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        m_Vertices = other.m_Vertices;
        m_Indices = other.m_Indices;
        m_BoundsMin = other.m_BoundsMin;
        m_BoundsMax = other.m_BoundsMax;
        ++m_Revision; // same id, new contents
    }
    return *this;
}

void Mesh::Replace(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices) {
    m_Vertices = std::move(vertices);
    m_Indices = std::move(indices);
    UpdateBounds();
    ++m_Revision;
}

void Mesh::SetUvs(const std::vector<glm::vec2>& uvs) {
    for (std::size_t i = 0; i < m_Vertices.size() && i < uvs.size(); ++i)
        m_Vertices[i].uv = uvs[i];
    ++m_Revision;
}

void Mesh::UpdateBounds() {
    if (m_Vertices.empty()) {
        m_BoundsMin = m_BoundsMax = glm::vec3(0.0f);
        return;
    }
    m_BoundsMin = m_BoundsMax = m_Vertices.front().position;
    for (const MeshVertex& vertex : m_Vertices) {
        m_BoundsMin = glm::min(m_BoundsMin, vertex.position);
        m_BoundsMax = glm::max(m_BoundsMax, vertex.position);
    }
}

namespace {

struct CubeFace {
    glm::vec3 normal;
    glm::vec3 right; // the picture's u axis seen from outside
    glm::vec3 up;    // its v axis
    // The face's vertices in the block order and the same four around the
    // quad's edge.
    std::array<std::uint32_t, 4> vertices;
    std::array<std::uint32_t, 4> perimeter;
};

// The corners of each face, named by the two axes other than its normal.
glm::vec3 CornerOf(const CubeFace& face, std::uint32_t vertex) {
    // Signs of the two named axes per block vertex, from the block table.
    static constexpr std::array<std::array<float, 2>, 24> signs{{
        {+1, -1}, {-1, -1}, {+1, +1}, {-1, +1}, // z = +0.5: (x, y)
        {+1, -1}, {-1, -1},                     // y = +0.5: (x, z)
        {+1, -1}, {-1, -1},                     // z = -0.5: (x, y)
        {+1, +1}, {-1, +1},                     // y = +0.5
        {+1, +1}, {-1, +1},                     // z = -0.5
        {+1, -1}, {+1, +1}, {-1, +1}, {-1, -1}, // y = -0.5: (x, z)
        {-1, +1}, {+1, +1}, {+1, -1}, {-1, -1}, // x = -0.5: (y, z)
        {-1, -1}, {+1, -1}, {+1, +1}, {-1, +1}, // x = +0.5: (y, z)
    }};
    glm::vec3 n = glm::abs(face.normal);
    glm::vec3 first = n.x > 0 ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 second = n.z > 0 ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    return face.normal * 0.5f + first * (signs[vertex][0] * 0.5f) +
           second * (signs[vertex][1] * 0.5f);
}

} // namespace

std::shared_ptr<Mesh> Mesh::Cube() {
    const std::array<CubeFace, 6> faces{{
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, 1, 2, 3}, {0, 1, 3, 2}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {4, 5, 8, 9}, {4, 5, 9, 8}},
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {6, 7, 10, 11}, {6, 7, 11, 10}},
        {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}, {12, 13, 14, 15}, {12, 13, 14, 15}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {16, 17, 18, 19}, {16, 17, 18, 19}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {20, 21, 22, 23}, {20, 21, 22, 23}},
    }};
    std::vector<MeshVertex> vertices(24);
    std::vector<std::uint32_t> indices;
    indices.reserve(36);
    for (const CubeFace& face : faces) {
        for (std::uint32_t v : face.vertices) {
            glm::vec3 p = CornerOf(face, v);
            vertices[v] = {
                p, face.normal, {glm::dot(p, face.right) + 0.5f, glm::dot(p, face.up) + 0.5f}};
        }
        const auto& q = face.perimeter;
        glm::vec3 a = vertices[q[0]].position, b = vertices[q[1]].position,
                  c = vertices[q[2]].position;
        if (glm::dot(glm::cross(b - a, c - a), face.normal) > 0)
            indices.insert(indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        else
            indices.insert(indices.end(), {q[0], q[2], q[1], q[0], q[3], q[2]});
    }
    return std::make_shared<Mesh>(std::move(vertices), std::move(indices));
}

std::shared_ptr<Mesh> Mesh::Quad() {
    const glm::vec3 normal{0, 0, -1};
    std::vector<MeshVertex> vertices{
        {{-0.5f, -0.5f, 0}, normal, {0, 0}},
        {{0.5f, -0.5f, 0}, normal, {1, 0}},
        {{0.5f, 0.5f, 0}, normal, {1, 1}},
        {{-0.5f, 0.5f, 0}, normal, {0, 1}},
    };
    // (1,0,0) x (1,1,0) points along +z: wind the other way round to face -z.
    return std::make_shared<Mesh>(std::move(vertices),
                                  std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2});
}

} // namespace Engine
