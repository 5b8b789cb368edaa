/*
 * Checks that filters share a built-in mesh until one is asked for its own, and that edits to that
 * one stay with its object. DrawnMesh reports what would be drawn without making anything, while
 * GetMesh makes a private copy on first use and returns the same one afterwards. Which of the two
 * is called first therefore matters in these tests.
 */
#include <gtest/gtest.h>

#include "Scene3DRig.h"
#include "platform/engine/scene3d/Scene3DTypes.h"

using namespace Engine;

namespace {

class MeshFilterTest : public TestSupport::RigTest<Scene3DTests::Scene3DRig> {
protected:
    MeshFilterTest() { RegisterScene3DTypes(runtime.Types()); }

    MeshFilter& Block(const std::string& name) {
        return *MakeMesh(name, "Cube", Coloured({1, 1, 1, 1})).GetComponent<MeshFilter>();
    }
};

TEST_F(MeshFilterTest, EachObjectWritesItsOwnCopyOfTheMesh) {
    MeshFilter& a = Block("A");
    MeshFilter& b = Block("B");
    // Until asked for, both draw the one shared box.
    EXPECT_EQ(a.DrawnMesh(), MeshFilter::BuiltIn("Cube"));
    EXPECT_EQ(a.DrawnMesh(), b.DrawnMesh());

    Mesh& mine = a.GetMesh();
    EXPECT_EQ(&mine, &a.GetMesh()); // made once
    ASSERT_EQ(mine.Vertices().size(), 24u);
    // One entry for each of the cube's 24 vertices, four on each of six faces. The values differ
    // from the built-in ones, so a leak into the shared mesh would show.
    std::vector<glm::vec2> uvs(24, glm::vec2(0.25f, 7.0f));
    mine.SetUvs(uvs);

    EXPECT_EQ(a.DrawnMesh().get(), &mine);
    EXPECT_NE(mine.MeshId(), MeshFilter::BuiltIn("Cube")->MeshId());
    // A freshly made cube serves as the reference: the shared one must still match it after the
    // edit.
    EXPECT_EQ(MeshFilter::BuiltIn("Cube")->Vertices()[0].uv, Mesh::Cube()->Vertices()[0].uv);
    EXPECT_EQ(b.GetMesh().Vertices()[0].uv, Mesh::Cube()->Vertices()[0].uv);
    EXPECT_NE(b.GetMesh().MeshId(), mine.MeshId());
    EXPECT_EQ(mine.Vertices()[5].uv, glm::vec2(0.25f, 7.0f));
}

TEST_F(MeshFilterTest, AnInstantiatedCopyHasAMeshOfItsOwn) {
    MeshFilter& original = Block("Original");
    original.GetMesh().SetUvs(std::vector<glm::vec2>(24, glm::vec2(1, 1)));

    GameObject& copyObject = Instantiate(original.GetGameObject());
    auto* copy = copyObject.GetComponent<MeshFilter>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mesh, "Cube");
    // This has to come before GetMesh, which would give the copy a mesh and make the answer true.
    // The edited mesh is not carried over by instantiating; the name is.
    EXPECT_FALSE(copy->HasOwnMesh());
    Mesh& copied = copy->GetMesh();
    EXPECT_NE(copied.MeshId(), original.GetMesh().MeshId());
    copied.SetUvs(std::vector<glm::vec2>(24, glm::vec2(3, 3)));
    EXPECT_EQ(original.GetMesh().Vertices()[0].uv, glm::vec2(1, 1));
    // Edits are tried in both directions, since sharing could show from either side.
    original.GetMesh().SetUvs(std::vector<glm::vec2>(24, glm::vec2(2, 2)));
    EXPECT_EQ(copied.Vertices()[0].uv, glm::vec2(3, 3));
    // The renderer came along with its fields.
    auto* renderer = copyObject.GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->castShadows);
}

TEST_F(MeshFilterTest, AnUnknownNameDrawsNothingAndSaysSo) {
    MeshFilter& filter =
        *MakeMesh("Odd", "Teapot", Coloured({1, 1, 1, 1})).GetComponent<MeshFilter>();
    EXPECT_EQ(filter.DrawnMesh(), nullptr);
    EXPECT_TRUE(log->Contains("no built-in mesh named 'Teapot'"));
    // GetMesh returns a reference and so cannot answer null; for an unknown name it gives an empty
    // mesh.
    EXPECT_TRUE(filter.GetMesh().Vertices().empty());
    // A mesh set in code is drawn and edited from then on.
    filter.SetMesh(Mesh::Quad());
    EXPECT_EQ(filter.DrawnMesh()->Vertices().size(), 4u);
    // A mesh that was set counts as the filter's own, so GetMesh hands back that very object
    // instead of copying it.
    EXPECT_EQ(&filter.GetMesh(), filter.DrawnMesh().get());
}

} // namespace
