/*
 * Checks how materials keep their shader, colours, picture and render queue when built in code,
 * copied or read from JSON, and how a scene refers to one by path. The fixture points the asset
 * loader at a scratch folder, registers the 3-D types and assets, and writes one small picture
 * there. Tests add their own JSON beside it and load it by a path relative to that folder, so a
 * file has to be written before the load that names it.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scene3DRig.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/scene3d/Scene3DTypes.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

using namespace Engine;

namespace {

class MaterialTest : public TestSupport::RigTest<Scene3DTests::Scene3DRig> {
protected:
    // The body can already use folder, though it is declared further down, because members are
    // initialised before a constructor's body runs.
    MaterialTest() {
        runtime.GetAssets().SetRoot(folder.Path());
        RegisterScene3DTypes(runtime.Types());
        RegisterScene3DAssets(runtime.GetAssets());
        auto png = TestSupport::TestPictures::QuadrantsPng(8, 4);
        // The string is built from an iterator range, so zero bytes inside the PNG are kept;
        // building it from a plain char pointer would stop at the first one.
        folder.Write("skins/wood.png", std::string(png.begin(), png.end()));
    }

    // Gives null when the asset is refused, with the reason in error if the caller passed one. The
    // pointer is not the caller's to delete.
    Material* Load(const std::string& path, std::string* error = nullptr) {
        return runtime.GetAssets().Load<Material>(path, error);
    }

    TestSupport::ScratchFolder folder{"brindle-material"};
};

TEST_F(MaterialTest, ColoursDefaultToWhiteForColorAndToTransparentBlackOtherwise) {
    Material material("Standard");
    EXPECT_EQ(material.Shader(), "Standard");
    EXPECT_EQ(material.GetColor("_Color"), glm::vec4(1));
    EXPECT_EQ(material.GetColor("_TopColor"), glm::vec4(0));
    // GetColor answers with a default for a missing name, so HasColor is what tells a colour that
    // was not set from one set to transparent black.
    EXPECT_FALSE(material.HasColor("_TopColor"));
    EXPECT_EQ(material.renderQueue, 2000);
    EXPECT_FALSE(material.Transparent());
    // Transparency follows from the queue number alone: 2000 is opaque and 3000 transparent, with
    // no separate flag to keep in step.
    material.renderQueue = 3000;
    EXPECT_TRUE(material.Transparent());
}

TEST_F(MaterialTest, ACopyIsANewMaterialWithTheSameValues) {
    auto original = std::make_shared<Material>("Unlit");
    original->SetColor("_Color", {1, 0, 0, 1});
    original->SetMainTexture(std::make_shared<Texture2D>(2, 2));
    original->renderQueue = 3100;
    Material copy(*original);
    EXPECT_EQ(copy.Shader(), "Unlit");
    EXPECT_EQ(copy.Color(), glm::vec4(1, 0, 0, 1));
    // The picture is shared, not duplicated: both materials hold the same texture pointer.
    EXPECT_EQ(copy.MainTexture(), original->MainTexture());
    EXPECT_EQ(copy.renderQueue, 3100);
    EXPECT_NE(copy.GetInstanceID(), original->GetInstanceID());
    // Changing the copy afterwards shows that its colours and shader name are stored apart from
    // the original's.
    copy.SetColor("_Color", {0, 1, 0, 1});
    copy.SetShader("Standard");
    EXPECT_EQ(original->Color(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(original->Shader(), "Unlit");
}

TEST_F(MaterialTest, AnAssetReadsItsFieldsAndItsPicture) {
    folder.Write("blocks/wood.material.json", R"({
        "shader": "Standard",
        "colors": {"_Color": [1, 0.5, 0.25, 1], "_EmissionColor": [0.1, 0, 0, 1]},
        "mainTexture": "skins/wood.png",
        "renderQueue": 2450})");
    // No shader is given here, so this file also covers the fallback to Standard.
    folder.Write("blocks/glass.material.json", R"({"mainTexture": "skins/wood.png",
        "renderQueue": 3000})");
    folder.Write("background.material.json", R"({"shader": "Gradient",
        "colors": {"_TopColor": [1, 0, 0, 1], "_BottomColor": [0, 0, 1, 1]}})");

    Material* wood = Load("blocks/wood.material.json");
    ASSERT_NE(wood, nullptr);
    // Just the last extension is dropped from the file name, so "wood.material.json" leaves
    // "wood.material".
    EXPECT_EQ(wood->Name(), "wood.material");
    EXPECT_EQ(wood->Shader(), "Standard");
    // Exact comparison works because 0.5 and 0.25 have exact binary forms; a value such as 0.1
    // would need a tolerance.
    EXPECT_EQ(wood->Color(), glm::vec4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(wood->renderQueue, 2450);
    EXPECT_EQ(wood->MainTexturePath(), "skins/wood.png");
    ASSERT_NE(wood->MainTexture(), nullptr);
    EXPECT_EQ(wood->MainTexture()->Width(), 8);
    EXPECT_EQ(wood->MainTexture()->Height(), 4);
    EXPECT_EQ(wood->MainTexture()->GetPixel(0, 0), glm::u8vec4(255, 0, 0, 255)); // top left red
    // More than one mip level means the smaller versions were made while loading, with nothing in
    // the asset asking for them.
    EXPECT_GT(wood->MainTexture()->MipCount(), 1);

    Material* glass = Load("blocks/glass.material.json");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->Shader(), "Standard");
    EXPECT_EQ(glass->MainTexture(), wood->MainTexture()); // one picture, one texture
    EXPECT_TRUE(glass->Transparent());

    Material* background = Load("background.material.json");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetColor("_TopColor"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(background->GetColor("_BottomColor"), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(background->MainTexture(), nullptr);
}

TEST_F(MaterialTest, ABrokenAssetIsRefusedWithAReason) {
    struct Case {
        const char* text;
        // A piece of text that must occur somewhere in the error, not the whole message, so the
        // wording around it can change.
        const char* reason;
    };
    // In order: a picture that does not exist, a path that climbs out of the asset root, a
    // mainTexture naming a material path, an unknown key, a string where a number belongs, a
    // colour with two numbers, and JSON that is cut short.
    const Case cases[] = {
        {R"({"mainTexture": "skins/missing.png"})", "mainTexture 'skins/missing.png'"},
        {R"({"mainTexture": "../outside.png"})", "not a safe relative path"},
        {R"({"mainTexture": "blocks/notapicture.material.json"})", "mainTexture"},
        {R"({"shader": "Standard", "colour": [1, 1, 1, 1]})", "colour"},
        {R"({"renderQueue": "late"})", "renderQueue"},
        {R"({"colors": {"_Color": [1, 1]}})", "_Color"},
        {R"({"shader": )", "not valid JSON"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Numbering gives each case a path of its own, so no case can be answered by what an
        // earlier one loaded. The check after the loop relies on the count starting at 0.
        const std::string path = "blocks/bad" + std::to_string(index++) + ".material.json";
        folder.Write(path, c.text);
        std::string error;
        EXPECT_EQ(Load(path, &error), nullptr) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
    // A refusal is logged as well as returned through error; bad0 is the first case, the missing
    // picture.
    EXPECT_TRUE(log->Contains("Cannot load asset 'blocks/bad0.material.json'"));
}

TEST_F(MaterialTest, ASceneAuthorsTheComponentsAndNamesMaterialsByPath) {
    folder.Write("blocks/wood.material.json",
                 R"({"mainTexture": "skins/wood.png", "colors": {"_Color": [1, 1, 1, 1]}})");
    // Enums are written by name ("Depth", "Soft") and the material as an asset path, so this also
    // exercises turning text into those field types.
    const std::string scene = R"({"objects": [
      {"name": "Main Camera", "components": [
        {"type": "Transform", "fields": {"localPosition": [0, 8, -10]}},
        {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 6.5,
          "clearFlags": "Depth", "backgroundColor": [0.1, 0.2, 0.3, 1], "depth": 1,
          "nearClipPlane": 0.5, "farClipPlane": 60, "fieldOfView": 40, "cullingMask": 33}}]},
      {"name": "Sun", "components": [
        {"type": "Light", "fields": {"color": [1, 0.9, 0.8, 1], "intensity": 1.2,
          "shadows": "Soft", "shadowStrength": 0.7}}]},
      {"name": "Block", "components": [
        {"type": "MeshFilter", "fields": {"mesh": "Cube"}},
        {"type": "MeshRenderer", "fields": {"material": "blocks/wood.material.json",
          "castShadows": false, "receiveShadows": true}}]}]})";
    auto op = runtime.LoadSceneFromText("Blocks", scene);
    // The scene is not expected to be ready when the call returns; its result is read after two
    // frames have run.
    runtime.StepFrames(2);
    ASSERT_TRUE(op->Succeeded()) << op->Error();

    auto* camera = runtime.FindObjectOfType<Camera>();
    auto* light = runtime.FindObjectOfType<Light>();
    auto* renderer = runtime.FindObjectOfType<MeshRenderer>();
    ASSERT_TRUE(camera && light && renderer);
    EXPECT_TRUE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 6.5f);
    EXPECT_EQ(camera->clearFlags, CameraClearFlags::Depth);
    // 33 is 32 + 1, two separate bits, so a mask cut down to a single layer would be noticed.
    EXPECT_EQ(camera->cullingMask, 33);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 60);
    EXPECT_TRUE(light->shadows == LightShadows::Soft);
    EXPECT_FLOAT_EQ(light->shadowStrength, 0.7f);
    ASSERT_NE(renderer->CurrentMaterial(), nullptr);
    EXPECT_EQ(renderer->CurrentMaterial()->Path(), "blocks/wood.material.json");
    EXPECT_FALSE(renderer->castShadows);
    // A material set in code takes over from the authored one.
    auto own = std::make_shared<Material>(*renderer->CurrentMaterial());
    renderer->SetMaterial(own);
    EXPECT_EQ(renderer->CurrentMaterial(), own.get());
    // Null removes the material set in code, and the authored path, which was kept underneath,
    // applies again.
    renderer->SetMaterial(nullptr);
    EXPECT_EQ(renderer->CurrentMaterial()->Path(), "blocks/wood.material.json");
}

} // namespace
