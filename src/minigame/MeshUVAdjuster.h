#pragma once

#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Engine {
class Mesh;
class Transform;
} // namespace Engine

// Texture coordinates of the block mesh (the 24-vertex unit box, four
// vertices a face), so that a picture keeps its proportions whatever a block's
// size and runs on across a cut. The node operations work on the object's own
// mesh (its MeshFilter); a node without one, or with fewer than 24 vertices,
// is left alone with a warning.
class MeshUVAdjuster {
public:
    using UVs = std::vector<glm::vec2>;
    struct Split {
        UVs first;
        UVs second;
    };

    // The block length one repeat of the picture covers.
    static constexpr float scaleFactor = 3.0f;
    static constexpr std::size_t BlockVertexCount = 24;

    MeshUVAdjuster() = delete;

    static void CopyUVs(Engine::Transform& copyFrom, Engine::Transform& copyTo);
    // The base coordinates of a block from its size (its local scale).
    static void AdjustUVs(Engine::Transform& _transform);
    // The pieces of a block cut across x; the first piece (piece2 when
    // switchOrder, else piece1) must be the one at +x.
    static void AjustUVsforpiecesFromX(Engine::Transform& baseBlock, Engine::Transform& piece1,
                                       Engine::Transform& piece2, bool switchOrder);
    // The pieces of a block cut across z; the first piece must be the one at -z.
    static void AdjustUVsforpiecesFromZ(Engine::Transform& baseBlock, Engine::Transform& piece1,
                                        Engine::Transform& piece2, bool switchOrder);

    // --- the arithmetic under them ---
    // One entry per vertex; entries past the block's 24 stay (0, 0). Empty
    // when vertexCount is below 24.
    static UVs BaseUVs(glm::vec3 size, std::size_t vertexCount);
    // The base block's array split at the fraction firstWidth / baseWidth of
    // its x range (of its z range for SplitAcrossZ). Both empty when `base`
    // has fewer than 24 entries.
    static Split SplitAcrossX(const UVs& base, float firstWidth, float baseWidth);
    static Split SplitAcrossZ(const UVs& base, float firstDepth, float baseDepth);
    // The mesh's coordinates, one per vertex.
    static UVs ReadUVs(const Engine::Mesh& mesh);
    // A node's own mesh's coordinates (empty without a mesh), and writing
    // them (a node without a mesh, or an empty array, is left alone).
    static UVs ReadUVs(Engine::Transform& node);
    static void WriteUVs(Engine::Transform& node, const UVs& uvs);
};
