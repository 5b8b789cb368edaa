#include "minigame/MeshUVAdjuster.h"

#include <initializer_list>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene3d/MeshFilter.h"

namespace {

// The fraction of a range the first piece takes; a block without extent
// along the axis gives its whole range to neither piece.
float Fraction(float part, float whole) {
    return whole != 0.0f ? part / whole : 0.0f;
}

// Sets the listed vertices to (U of the vertex, v).
void SetV(MeshUVAdjuster::UVs& uvs, std::initializer_list<int> vertices, float v) {
    for (int i : vertices)
        uvs[static_cast<std::size_t>(i)].y = v;
}

// Sets the listed vertices to (u, V of the vertex).
void SetU(MeshUVAdjuster::UVs& uvs, std::initializer_list<int> vertices, float u) {
    for (int i : vertices)
        uvs[static_cast<std::size_t>(i)].x = u;
}

void Warn(const Engine::Transform& node, const char* what) {
    node.GetRuntime().GetLog().Warning(std::string("MeshUVAdjuster: ") +
                                       node.GetGameObject().Name() + " " + what +
                                       "; its texture coordinates stay.");
}

// The node's own block mesh, or null (with a warning) when it has none fit
// for the block's coordinates.
Engine::Mesh* BlockMesh(Engine::Transform& node) {
    auto* filter = node.GetGameObject().GetComponent<Engine::MeshFilter>();
    if (!filter) {
        Warn(node, "has no mesh");
        return nullptr;
    }
    Engine::Mesh& mesh = filter->GetMesh();
    if (mesh.Vertices().size() < MeshUVAdjuster::BlockVertexCount) {
        Warn(node, "has a mesh of fewer than 24 vertices");
        return nullptr;
    }
    return &mesh;
}

// The pieces of a split: the first is piece2 when switchOrder, else piece1.
void WriteSplit(const MeshUVAdjuster::Split& split, Engine::Transform& piece1,
                Engine::Transform& piece2, bool switchOrder) {
    Engine::Transform& first = switchOrder ? piece2 : piece1;
    Engine::Transform& second = switchOrder ? piece1 : piece2;
    MeshUVAdjuster::WriteUVs(first, split.first);
    MeshUVAdjuster::WriteUVs(second, split.second);
}

} // namespace

void MeshUVAdjuster::CopyUVs(Engine::Transform& copyFrom, Engine::Transform& copyTo) {
    auto* from = copyFrom.GetGameObject().GetComponent<Engine::MeshFilter>();
    if (!from) {
        Warn(copyFrom, "has no mesh");
        return;
    }
    WriteUVs(copyTo, ReadUVs(from->GetMesh()));
}

void MeshUVAdjuster::AdjustUVs(Engine::Transform& _transform) {
    if (Engine::Mesh* mesh = BlockMesh(_transform))
        mesh->SetUvs(BaseUVs(_transform.localScale, mesh->Vertices().size()));
}

void MeshUVAdjuster::AjustUVsforpiecesFromX(Engine::Transform& baseBlock, Engine::Transform& piece1,
                                            Engine::Transform& piece2, bool switchOrder) {
    Engine::Mesh* base = BlockMesh(baseBlock);
    if (!base)
        return;
    const Engine::Transform& first = switchOrder ? piece2 : piece1;
    WriteSplit(SplitAcrossX(ReadUVs(*base), first.localScale.x, baseBlock.localScale.x), piece1,
               piece2, switchOrder);
}

void MeshUVAdjuster::AdjustUVsforpiecesFromZ(Engine::Transform& baseBlock,
                                             Engine::Transform& piece1, Engine::Transform& piece2,
                                             bool switchOrder) {
    Engine::Mesh* base = BlockMesh(baseBlock);
    if (!base)
        return;
    const Engine::Transform& first = switchOrder ? piece2 : piece1;
    WriteSplit(SplitAcrossZ(ReadUVs(*base), first.localScale.z, baseBlock.localScale.z), piece1,
               piece2, switchOrder);
}

MeshUVAdjuster::UVs MeshUVAdjuster::ReadUVs(Engine::Transform& node) {
    auto* filter = node.GetGameObject().GetComponent<Engine::MeshFilter>();
    return filter ? ReadUVs(filter->GetMesh()) : UVs{};
}

void MeshUVAdjuster::WriteUVs(Engine::Transform& node, const UVs& uvs) {
    if (uvs.empty())
        return;
    if (auto* filter = node.GetGameObject().GetComponent<Engine::MeshFilter>())
        filter->GetMesh().SetUvs(uvs);
    else
        Warn(node, "has no mesh");
}

MeshUVAdjuster::UVs MeshUVAdjuster::BaseUVs(glm::vec3 size, std::size_t vertexCount) {
    if (vertexCount < BlockVertexCount)
        return {};
    const float sx = size.x / scaleFactor;
    const float sy = size.y / scaleFactor;
    const float sz = size.z / scaleFactor;
    UVs uvs(vertexCount, glm::vec2(0.0f));
    const glm::vec2 table[BlockVertexCount] = {
        {0, 0},  {0, sx},  {sy, 0},  {sy, sx}, // z = +0.5: (y, x)
        {0, 0},  {0, sx},                      // top, -z end
        {0, 0},  {0, sx},                      // z = -0.5, bottom row
        {sz, 0}, {sz, sx},                     // top, +z end
        {sy, 0}, {sy, sx},                     // z = -0.5, top row
        {0, 0},  {sz, 0},  {sz, sx}, {0, sx},  // bottom: (z, x)
        {0, sz}, {sy, sz}, {sy, 0},  {0, 0},   // x = -0.5: (y, z)
        {0, 0},  {sy, 0},  {sy, sz}, {0, sz},  // x = +0.5: (y, z)
    };
    for (std::size_t i = 0; i < BlockVertexCount; ++i)
        uvs[i] = table[i];
    return uvs;
}

MeshUVAdjuster::Split MeshUVAdjuster::SplitAcrossX(const UVs& base, float firstWidth,
                                                   float baseWidth) {
    if (base.size() < BlockVertexCount)
        return {};
    const float v4 = base[4].y;
    const float v5 = base[5].y;
    const float newV = v4 + (v5 - v4) * Fraction(firstWidth, baseWidth);
    Split split{base, base};
    // The first piece's -x end and the second's +x end meet at the cut.
    SetV(split.first, {5, 15, 9, 14, 1, 7, 3, 11}, newV);
    SetV(split.second, {4, 12, 8, 13, 0, 6, 2, 10}, newV);
    return split;
}

MeshUVAdjuster::Split MeshUVAdjuster::SplitAcrossZ(const UVs& base, float firstDepth,
                                                   float baseDepth) {
    if (base.size() < BlockVertexCount)
        return {};
    const float u4 = base[4].x;
    const float u8 = base[8].x;
    const float newU = u4 + (u8 - u4) * Fraction(firstDepth, baseDepth);
    Split split{base, base};
    // The first piece's +z end and the second's -z end meet at the cut; the
    // x faces carry z in V.
    SetU(split.first, {8, 13, 9, 14}, newU);
    SetV(split.first, {17, 22, 16, 23}, newU);
    SetU(split.second, {4, 12, 5, 15}, newU);
    SetV(split.second, {18, 21, 19, 20}, newU);
    return split;
}

MeshUVAdjuster::UVs MeshUVAdjuster::ReadUVs(const Engine::Mesh& mesh) {
    UVs uvs;
    uvs.reserve(mesh.Vertices().size());
    for (const Engine::MeshVertex& vertex : mesh.Vertices())
        uvs.push_back(vertex.uv);
    return uvs;
}
