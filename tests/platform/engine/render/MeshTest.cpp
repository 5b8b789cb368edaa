/*
 * Checks the built-in cube and quad meshes vertex by vertex, then the identity rules of Mesh. The
 * tables below fix the cube's vertex order, and FaceOf links each vertex to its normal, so the
 * tests can verify positions, winding and texture coordinates face by face. Any change to the
 * cube's vertex order has to be matched in these tables.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include <glm/geometric.hpp>

#include "platform/engine/render/Mesh.h"

using namespace Engine;

namespace {

// The block mesh's corners in vertex order, as the texture-coordinate rules
// of the stacking game read them.
const std::array<glm::vec3, 24> BlockCorners{{
    {+.5f, -.5f, +.5f}, {-.5f, -.5f, +.5f}, {+.5f, +.5f, +.5f}, {-.5f, +.5f, +.5f},
    {+.5f, +.5f, -.5f}, {-.5f, +.5f, -.5f}, {+.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f},
    {+.5f, +.5f, +.5f}, {-.5f, +.5f, +.5f}, {+.5f, +.5f, -.5f}, {-.5f, +.5f, -.5f},
    {+.5f, -.5f, -.5f}, {+.5f, -.5f, +.5f}, {-.5f, -.5f, +.5f}, {-.5f, -.5f, -.5f},
    {-.5f, -.5f, +.5f}, {-.5f, +.5f, +.5f}, {-.5f, +.5f, -.5f}, {-.5f, -.5f, -.5f},
    {+.5f, -.5f, -.5f}, {+.5f, +.5f, -.5f}, {+.5f, +.5f, +.5f}, {+.5f, -.5f, +.5f},
}};
// The order is +z, +y, -z, -y, -x, +x. FaceOf refers to these positions, so reordering one means
// renumbering the other.
const std::array<glm::vec3, 6> FaceNormals{
    {{0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}}};
// Which face (index into FaceNormals) each vertex belongs to.
const std::array<int, 24> FaceOf{0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2,
                                 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

TEST(MeshTest, TheCubeIsTheBlockMeshInItsVertexOrder) {
    auto cube = Mesh::Cube();
    ASSERT_EQ(cube->Vertices().size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        // Exact comparison works because 0.5 has an exact float value.
        EXPECT_EQ(cube->Vertices()[i].position, BlockCorners[i]) << "vertex " << i;
        EXPECT_EQ(cube->Vertices()[i].normal, FaceNormals[FaceOf[i]]) << "vertex " << i;
    }
    EXPECT_EQ(cube->BoundsMin(), glm::vec3(-0.5f));
    EXPECT_EQ(cube->BoundsMax(), glm::vec3(0.5f));
}

TEST(MeshTest, TheCubesTrianglesFaceOutwardsAndCoverEveryFaceOnce) {
    auto cube = Mesh::Cube();
    const auto& v = cube->Vertices();
    const auto& indices = cube->Indices();
    ASSERT_EQ(indices.size(), 36u);
    std::array<float, 6> area{};
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        ASSERT_TRUE(a < 24 && b < 24 && c < 24);
        const int face = FaceOf[a];
        EXPECT_EQ(FaceOf[b], face);
        EXPECT_EQ(FaceOf[c], face);
        // The cross product of two edges points outwards when the winding is counter-clockwise
        // seen from outside. Half its length is the triangle's area, so a 1 by 1 face made of two
        // triangles adds up to 0.5 + 0.5 = 1.
        glm::vec3 cross = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        EXPECT_GT(glm::dot(cross, FaceNormals[face]), 0.0f) << "triangle " << t / 3;
        area[face] += glm::length(cross) * 0.5f;
    }
    for (float faceArea : area)
        EXPECT_FLOAT_EQ(faceArea, 1.0f);
}

TEST(MeshTest, EveryCubeFaceMapsThePictureOnce) {
    auto cube = Mesh::Cube();
    for (int face = 0; face < 6; ++face) {
        // The set drops duplicates, so four entries mean that the face's four vertices each take a
        // different picture corner.
        std::set<std::pair<float, float>> uvs;
        for (std::size_t i = 0; i < 24; ++i)
            if (FaceOf[i] == face)
                uvs.insert({cube->Vertices()[i].uv.x, cube->Vertices()[i].uv.y});
        EXPECT_EQ(uvs, (std::set<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}))
            << "face " << face;
    }
    // The face towards a camera with no rotation (z = -0.5) has u along +x, v up.
    EXPECT_EQ(cube->Vertices()[7].uv, glm::vec2(0, 0));  // (-x, -y)
    EXPECT_EQ(cube->Vertices()[10].uv, glm::vec2(1, 1)); // (+x, +y)
}

TEST(MeshTest, TheQuadFacesTheCameraWithThePictureUpright) {
    auto quad = Mesh::Quad();
    const auto& v = quad->Vertices();
    const auto& i = quad->Indices();
    for (std::size_t t = 0; t < i.size(); t += 3) {
        glm::vec3 cross = glm::cross(v[i[t + 1]].position - v[i[t]].position,
                                     v[i[t + 2]].position - v[i[t]].position);
        // The winding faces -z, the same side as the cube face at z = -0.5 checked above.
        EXPECT_LT(cross.z, 0.0f);
    }
    for (const MeshVertex& vertex : v)
        EXPECT_EQ(vertex.uv, glm::vec2(vertex.position) + glm::vec2(0.5f));
}

TEST(MeshTest, ACopyIsANewMeshAndAnAssignmentANewRevision) {
    auto cube = Mesh::Cube();
    Mesh copy(*cube);
    EXPECT_NE(copy.MeshId(), cube->MeshId());
    EXPECT_EQ(copy.Vertices().size(), 24u);
    // The value (9, 9) lies outside the 0 to 1 range of the cube's own coordinates, so it cannot
    // be mistaken for them.
    copy.SetUvs(std::vector<glm::vec2>(24, glm::vec2(9, 9)));
    EXPECT_EQ(cube->Vertices()[0].uv, Mesh::Cube()->Vertices()[0].uv);

    Mesh other;
    const auto id = other.MeshId();
    const auto revision = other.Revision();
    // Assignment replaces the content but keeps the id. Code that remembers both id and revision
    // can therefore tell that the mesh has changed.
    other = copy;
    EXPECT_EQ(other.MeshId(), id);
    EXPECT_GT(other.Revision(), revision);
    EXPECT_EQ(other.Vertices()[3].uv, glm::vec2(9, 9));
    EXPECT_EQ(other.BoundsMax(), glm::vec3(0.5f));
}

} // namespace
