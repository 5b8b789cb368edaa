#include <cmath>
#include <cstddef>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "minigame/BlockMeshTable.h"
#include "minigame/MeshUVAdjuster.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "support/RuntimeRig.h"

namespace {

using MinigameTests::BlockCorners;
using MinigameTests::FaceAxis;
using MinigameTests::FaceOf;
using UVs = MeshUVAdjuster::UVs;

constexpr float Tolerance = 1e-5f;

// The picture's rule at one corner of a block of `size`: along y (y + 0.5) sy,
// along x (0.5 - x) sx, along z (z + 0.5) sz; faces across z carry (y, x),
// across y (z, x), across x (y, z).
glm::vec2 RuleAt(std::size_t vertex, glm::vec3 size) {
    const glm::vec3 c = BlockCorners()[vertex];
    const float alongY = (c.y + 0.5f) * size.y / 3.0f;
    const float alongX = (0.5f - c.x) * size.x / 3.0f;
    const float alongZ = (c.z + 0.5f) * size.z / 3.0f;
    switch (FaceOf(vertex)) {
    case FaceAxis::Z:
        return {alongY, alongX};
    case FaceAxis::Y:
        return {alongZ, alongX};
    case FaceAxis::X:
        return {alongY, alongZ};
    }
    return {};
}

TEST(MeshUVAdjuster, BaseCoordinatesFollowTheOneRuleOnEveryFace) {
    for (glm::vec3 size :
         {glm::vec3(3, 1, 3), glm::vec3(2.5f, 0.75f, 1.2f), glm::vec3(6, 3, 0.4f)}) {
        const UVs uvs = MeshUVAdjuster::BaseUVs(size, 24);
        ASSERT_EQ(uvs.size(), 24u);
        for (std::size_t i = 0; i < 24; ++i) {
            const glm::vec2 expected = RuleAt(i, size);
            EXPECT_NEAR(uvs[i].x, expected.x, Tolerance) << "vertex " << i;
            EXPECT_NEAR(uvs[i].y, expected.y, Tolerance) << "vertex " << i;
        }
    }
}

TEST(MeshUVAdjuster, ABlockThreeWideAndDeepShowsThePictureOnceOnTop) {
    const UVs uvs = MeshUVAdjuster::BaseUVs({3, 1, 3}, 24);
    ASSERT_EQ(uvs.size(), 24u);
    // Top face: 4 (+x,-z), 5 (-x,-z), 8 (+x,+z), 9 (-x,+z).
    EXPECT_EQ(uvs[4], glm::vec2(0, 0));
    EXPECT_EQ(uvs[5], glm::vec2(0, 1));
    EXPECT_EQ(uvs[8], glm::vec2(1, 0));
    EXPECT_EQ(uvs[9], glm::vec2(1, 1));
    // A side runs a third of the way along the picture's U for its height.
    EXPECT_NEAR(uvs[3].x, 1.0f / 3.0f, Tolerance);
    EXPECT_NEAR(uvs[22].x, 1.0f / 3.0f, Tolerance);
}

TEST(MeshUVAdjuster, VerticesPastTheBoxStayZeroAndAShortMeshTakesNone) {
    const UVs longer = MeshUVAdjuster::BaseUVs({3, 1, 3}, 26);
    ASSERT_EQ(longer.size(), 26u);
    EXPECT_EQ(longer[24], glm::vec2(0));
    EXPECT_EQ(longer[25], glm::vec2(0));
    EXPECT_TRUE(MeshUVAdjuster::BaseUVs({3, 1, 3}, 23).empty());
    EXPECT_TRUE(MeshUVAdjuster::SplitAcrossX(UVs(23), 1, 2).first.empty());
    EXPECT_TRUE(MeshUVAdjuster::SplitAcrossZ(UVs(8), 1, 2).second.empty());
}

// A piece of the block, its extent along the cut axis in the block's frame.
struct Piece {
    float centre;
    float length;
};

// The picture's coordinate along the cut axis that a vertex of `piece` shows,
// against where the vertex lies in the uncut block: it must be the uncut
// block's own value there, or the picture jumps at the cut.
void ExpectContinuousAlongX(const UVs& uvs, Piece piece, float blockWidth) {
    for (std::size_t i = 0; i < 16; ++i) { // the faces that carry x (in V)
        const float x = piece.centre + BlockCorners()[i].x * piece.length;
        EXPECT_NEAR(uvs[i].y, (blockWidth / 2 - x) / 3.0f, Tolerance) << "vertex " << i;
    }
}

void ExpectContinuousAlongZ(const UVs& uvs, Piece piece, float blockDepth) {
    for (std::size_t i = 4; i < 24; ++i) { // top and bottom carry z in U, the x faces in V
        if (FaceOf(i) == FaceAxis::Z)
            continue;
        const float z = piece.centre + BlockCorners()[i].z * piece.length;
        const float shown = FaceOf(i) == FaceAxis::Y ? uvs[i].x : uvs[i].y;
        EXPECT_NEAR(shown, (z + blockDepth / 2) / 3.0f, Tolerance) << "vertex " << i;
    }
}

std::set<std::size_t> Differing(const UVs& a, const UVs& b) {
    std::set<std::size_t> differ;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].x - b[i].x) > Tolerance || std::abs(a[i].y - b[i].y) > Tolerance)
            differ.insert(i);
    return differ;
}

TEST(MeshUVAdjuster, AnXCutKeepsThePictureRunningAcrossBothPieces) {
    const glm::vec3 size{2.4f, 1.0f, 1.8f};
    const UVs base = MeshUVAdjuster::BaseUVs(size, 24);
    // Cut at x = 0.3: the +x piece spans [0.3, 1.2], the -x piece [-1.2, 0.3].
    const Piece plusX{0.75f, 0.9f};
    const Piece minusX{-0.45f, 1.5f};
    const auto split = MeshUVAdjuster::SplitAcrossX(base, plusX.length, size.x);
    ExpectContinuousAlongX(split.first, plusX, size.x);
    ExpectContinuousAlongX(split.second, minusX, size.x);
    EXPECT_NEAR(split.first[5].y, split.second[4].y, Tolerance); // they meet at the cut
}

TEST(MeshUVAdjuster, AZCutKeepsThePictureRunningAcrossBothPieces) {
    const glm::vec3 size{1.6f, 1.0f, 2.7f};
    const UVs base = MeshUVAdjuster::BaseUVs(size, 24);
    // Cut at z = -0.5: the -z piece spans [-1.35, -0.5], the +z piece [-0.5, 1.35].
    const Piece minusZ{-0.925f, 0.85f};
    const Piece plusZ{0.425f, 1.85f};
    const auto split = MeshUVAdjuster::SplitAcrossZ(base, minusZ.length, size.z);
    ExpectContinuousAlongZ(split.first, minusZ, size.z);
    ExpectContinuousAlongZ(split.second, plusZ, size.z);
    EXPECT_NEAR(split.first[8].x, split.second[4].x, Tolerance);
}

TEST(MeshUVAdjuster, PiecesDifferFromTheBaseOnlyInTheirListedVertices) {
    const glm::vec3 size{2.0f, 1.0f, 2.0f};
    const UVs base = MeshUVAdjuster::BaseUVs(size, 24);
    const auto x = MeshUVAdjuster::SplitAcrossX(base, 0.5f, size.x);
    EXPECT_EQ(Differing(base, x.first), (std::set<std::size_t>{1, 3, 5, 7, 9, 11, 14, 15}));
    EXPECT_EQ(Differing(base, x.second), (std::set<std::size_t>{0, 2, 4, 6, 8, 10, 12, 13}));
    const auto z = MeshUVAdjuster::SplitAcrossZ(base, 0.5f, size.z);
    EXPECT_EQ(Differing(base, z.first), (std::set<std::size_t>{8, 9, 13, 14, 16, 17, 22, 23}));
    EXPECT_EQ(Differing(base, z.second), (std::set<std::size_t>{4, 5, 12, 15, 18, 19, 20, 21}));
}

TEST(MeshUVAdjuster, ACutOfACutSplitsTheRangeThePieceShowed) {
    // The kept +x piece of a first cut, copied to the next block and cut again
    // across x: the picture still lines up with the first block's.
    const glm::vec3 size{3.0f, 1.0f, 3.0f};
    const auto first = MeshUVAdjuster::SplitAcrossX(MeshUVAdjuster::BaseUVs(size, 24), 2.0f, 3.0f);
    // That piece spans [-0.5, 1.5]; cut it at x = 0.7.
    const auto second = MeshUVAdjuster::SplitAcrossX(first.first, 0.8f, 2.0f);
    ExpectContinuousAlongX(second.first, {1.1f, 0.8f}, size.x);
    ExpectContinuousAlongX(second.second, {0.1f, 1.2f}, size.x);
}

TEST(MeshUVAdjuster, PassingTheMinusXPieceFirstMirrorsTheSplit) {
    const glm::vec3 size{2.0f, 1.0f, 2.0f};
    const UVs base = MeshUVAdjuster::BaseUVs(size, 24);
    // The -x piece [-1, -0.5] handed over as the first piece.
    const auto wrong = MeshUVAdjuster::SplitAcrossX(base, 0.5f, size.x);
    // Its -x end shows newV = 1/6, where the uncut block shows 2/3 there.
    EXPECT_GT(std::abs(wrong.first[5].y - (size.x / 2 + 1.0f) / 3.0f), 0.1f);
    // And its +x end (at the cut) shows 0, not the cut's 1/2.
    EXPECT_GT(std::abs(wrong.first[4].y - (size.x / 2 + 0.5f) / 3.0f), 0.1f);
}

TEST(MeshUVAdjuster, ABlockWithoutExtentAlongTheAxisSplitsWithoutNaN) {
    const UVs base = MeshUVAdjuster::BaseUVs({0, 1, 0}, 24);
    const auto x = MeshUVAdjuster::SplitAcrossX(base, 0, 0);
    const auto z = MeshUVAdjuster::SplitAcrossZ(base, 0, 0);
    for (const UVs* uvs : {&x.first, &x.second, &z.first, &z.second})
        for (glm::vec2 uv : *uvs)
            EXPECT_FALSE(std::isnan(uv.x) || std::isnan(uv.y));
}

} // namespace

namespace {

class MeshUVAdjusterNodes : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    Engine::Transform& BlockNode(const std::string& name, glm::vec3 size) {
        Engine::GameObject& object = Create(name);
        object.AddComponent<Engine::MeshFilter>()->mesh = "Cube";
        object.GetTransform().localScale = size;
        return object.GetTransform();
    }
    static Engine::Mesh& MeshOf(Engine::Transform& node) {
        return node.GetGameObject().GetComponent<Engine::MeshFilter>()->GetMesh();
    }
};

TEST_F(MeshUVAdjusterNodes, TheBuiltInCubeHasTheBlockVertexOrder) {
    Engine::Transform& block = BlockNode("block", {1, 1, 1});
    const auto& vertices = MeshOf(block).Vertices();
    ASSERT_EQ(vertices.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(vertices[i].position, BlockCorners()[i]) << "vertex " << i;
}

TEST_F(MeshUVAdjusterNodes, EachBlockWritesItsOwnMeshOnly) {
    Engine::Transform& wide = BlockNode("wide", {3, 1, 3});
    Engine::Transform& narrow = BlockNode("narrow", {1.5f, 1, 0.6f});
    MeshUVAdjuster::AdjustUVs(wide);
    MeshUVAdjuster::AdjustUVs(narrow);
    EXPECT_EQ(MeshUVAdjuster::ReadUVs(wide), MeshUVAdjuster::BaseUVs({3, 1, 3}, 24));
    EXPECT_EQ(MeshUVAdjuster::ReadUVs(narrow), MeshUVAdjuster::BaseUVs({1.5f, 1, 0.6f}, 24));
    MeshUVAdjuster::CopyUVs(wide, narrow);
    EXPECT_EQ(MeshUVAdjuster::ReadUVs(narrow), MeshUVAdjuster::ReadUVs(wide));
}

TEST_F(MeshUVAdjusterNodes, TheNodeSplitHandsTheFirstPieceTheFirstRange) {
    Engine::Transform& base = BlockNode("base", {3, 1, 3});
    Engine::Transform& plus = BlockNode("plus", {1, 1, 3});
    Engine::Transform& minus = BlockNode("minus", {2, 1, 3});
    MeshUVAdjuster::AdjustUVs(base);
    const auto expected = MeshUVAdjuster::SplitAcrossX(MeshUVAdjuster::ReadUVs(base), 1, 3);
    MeshUVAdjuster::AjustUVsforpiecesFromX(base, minus, plus, true); // plus (+x) first
    EXPECT_EQ(MeshUVAdjuster::ReadUVs(plus), expected.first);
    EXPECT_EQ(MeshUVAdjuster::ReadUVs(minus), expected.second);
}

TEST_F(MeshUVAdjusterNodes, ANodeWithoutABlockMeshIsLeftAloneWithAWarning) {
    Engine::Transform& bare = Create("bare").GetTransform();
    Engine::GameObject& quadObject = Create("quad");
    quadObject.AddComponent<Engine::MeshFilter>()->mesh = "Quad";
    Engine::Transform& quad = quadObject.GetTransform();
    MeshUVAdjuster::AdjustUVs(bare);
    MeshUVAdjuster::AdjustUVs(quad);
    MeshUVAdjuster::AjustUVsforpiecesFromX(quad, bare, quad, false);
    EXPECT_EQ(log->Count("has no mesh"), 1u);
    EXPECT_EQ(log->Count("fewer than 24 vertices"), 2u);
    EXPECT_EQ(MeshOf(quad).Vertices().size(), 4u);
}

} // namespace
