#include "platform/engine/render/Mesh.h"

#include <array>

#include "platform/engine/render/NextResourceId.h"

namespace Engine {

Mesh::Mesh() : m_MeshId(NextResourceId()) {}

Mesh::Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices)
    : m_Vertices(std::move(vertices)), m_Indices(std::move(indices)), m_MeshId(NextResourceId()) {}

void Mesh::Replace(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices) {
    m_Vertices = std::move(vertices);
    m_Indices = std::move(indices);
    ++m_Revision;
}

void Mesh::SetUvs(const std::vector<glm::vec2>& uvs) {
    for (std::size_t i = 0; i < m_Vertices.size() && i < uvs.size(); ++i)
        m_Vertices[i].uv = uvs[i];
    ++m_Revision;
}

std::shared_ptr<Mesh> Mesh::Cube() {
    struct Face {
        glm::vec3 normal, u, v;
    };
    const std::array<Face, 6> faces{{
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    }};
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    for (const Face& f : faces) {
        auto base = static_cast<std::uint32_t>(vertices.size());
        const std::array<glm::vec2, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
        for (glm::vec2 c : corners) {
            glm::vec3 p = f.normal * 0.5f + f.u * (c.x - 0.5f) + f.v * (c.y - 0.5f);
            vertices.push_back({p, f.normal, {c.x, 1.0f - c.y}});
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return std::make_shared<Mesh>(std::move(vertices), std::move(indices));
}

std::shared_ptr<Mesh> Mesh::Quad() {
    std::vector<MeshVertex> vertices{
        {{-0.5f, -0.5f, 0}, {0, 0, 1}, {0, 1}},
        {{0.5f, -0.5f, 0}, {0, 0, 1}, {1, 1}},
        {{0.5f, 0.5f, 0}, {0, 0, 1}, {1, 0}},
        {{-0.5f, 0.5f, 0}, {0, 0, 1}, {0, 0}},
    };
    return std::make_shared<Mesh>(std::move(vertices),
                                  std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3});
}

} // namespace Engine
