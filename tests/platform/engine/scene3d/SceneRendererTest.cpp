/*
 * Checks how cameras, lights, mesh renderers, particles and world canvases become one RenderScene
 * per active camera, without looking at pixels. Tests either call Build themselves with a 540 x
 * 960 screen and read Scenes(), or install a NullRenderer and run whole frames through it. Draws
 * are told apart by colour: Tagged writes a number into the red channel and DrawnTags reads it
 * back in draw order. Scenes show the state at the last Build, so a change to a component needs
 * another Build before it can be checked.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "Scene3DRig.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/render/NullRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/scene3d/ParticleSystem.h"
#include "platform/engine/scene3d/SceneRenderer.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RawImage.h"

using namespace Engine;

namespace {

class SceneRendererTest : public TestSupport::RigTest<Scene3DTests::Scene3DRig> {
protected:
    // The runtime's services own the SceneRenderer; the fixture keeps a reference to it.
    SceneRendererTest()
        : scenes(*runtime.Services().Set(std::make_unique<SceneRenderer>(runtime))) {}

    // A renderer whose colour's red channel names it.
    MeshRenderer& Tagged(int tag, int queue, const std::string& shader = "Standard") {
        // The tag also goes into the name, so tag 6 can be found as "R6". Tags above 1 are no real
        // colours and rely on the value reaching the draw unclamped.
        return MakeMesh("R" + std::to_string(tag), "Cube",
                        Coloured({static_cast<float>(tag), 0, 0, 1}, shader, queue));
    }

    // Builds anew on each call, so it sees changes made just before. A scene index past the last
    // camera gives an empty list.
    std::vector<int> DrawnTags(std::size_t scene = 0) {
        scenes.Build({540, 960});
        std::vector<int> tags;
        if (scene < scenes.SceneCount())
            for (const MeshDraw& draw : scenes.Scenes()[scene]->draws)
                tags.push_back(static_cast<int>(draw.material.colour.r));
        return tags;
    }

    SceneRenderer& scenes;
};

TEST_F(SceneRendererTest, OpaqueRenderersComeFirstThenTheRestInQueueOrder) {
    MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    // The index is the tag: 6 has the lowest queue, 0 and 4 share 2000, 2 has 2500, 1 and 5 share
    // 3000, and 3 comes last with 3100. The sort has to keep the order of equal queues.
    const int queues[] = {2000, 3000, 2500, 3100, 2000, 3000, 1000};
    for (int i = 0; i < 7; ++i)
        Tagged(i, queues[i]);
    // Within a queue, in the order they were enabled.
    EXPECT_EQ(DrawnTags(), (std::vector<int>{6, 0, 4, 2, 1, 5, 3}));
    // Transparency goes by the queue: 2500 (tag 2) still counts as opaque, 3000 and above as
    // transparent.
    const auto& draws = scenes.Scenes()[0]->draws;
    for (const MeshDraw& draw : draws)
        EXPECT_EQ(draw.material.transparent, draw.material.colour.r == 1 ||
                                                 draw.material.colour.r == 5 ||
                                                 draw.material.colour.r == 3);
    // A queue changed in code counts from the next frame.
    runtime.Find("R6")->GetComponent<MeshRenderer>()->CurrentMaterial()->renderQueue = 3050;
    // 3050 puts tag 6 after 1 and 5 (3000) and before 3 (3100).
    EXPECT_EQ(DrawnTags(), (std::vector<int>{0, 4, 2, 1, 5, 6, 3}));
}

TEST_F(SceneRendererTest, OnlyActiveRenderersWithAMaterialAndAMeshAreDrawn) {
    MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    Tagged(1, 2000);
    Tagged(2, 2000).GetGameObject().SetActive(false);
    Tagged(3, 2000).SetEnabled(false);
    Tagged(4, 2000).SetMaterial(nullptr); // and nothing authored
    // A name that yields no mesh leaves the renderer out, where "Quad" below keeps it in.
    Tagged(5, 2000).GetGameObject().GetComponent<MeshFilter>()->mesh = "Teapot";
    Tagged(6, 2000).GetGameObject().GetComponent<MeshFilter>()->mesh = "Quad";
    // The background needs no mesh at all.
    Engine::GameObject& background = Create("Background");
    // Built by hand because MakeMesh would add a MeshFilter. Its queue is the default 2000, so it
    // follows 1 and 6 by enable order.
    background.AddComponent<MeshRenderer>()->SetMaterial(Coloured({7, 0, 0, 1}, "Gradient"));
    EXPECT_EQ(DrawnTags(), (std::vector<int>{1, 6, 7}));
    EXPECT_EQ(scenes.Scenes()[0]->draws[2].material.shader, DrawShader::Gradient);
    EXPECT_EQ(scenes.Scenes()[0]->draws[2].mesh, nullptr);

    // Back in at the end of its queue, as enabled last.
    runtime.Find("R2")->SetActive(true);
    // The step lets the destruction take effect before the next build.
    Engine::Destroy(*runtime.Find("R1"));
    runtime.Step();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{6, 7, 2}));
}

TEST_F(SceneRendererTest, CamerasDrawByDepthAndSeeTheLayersOfTheirMask) {
    auto& back = MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    auto& front = MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    auto& middle = MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    // The depths differ from the order of creation, so s[0] is `back`, s[1] `middle` and s[2]
    // `front`.
    back.depth = -1;
    front.depth = 2;
    middle.depth = 0;
    back.backgroundColor = {0.25f, 0, 0, 1};
    middle.backgroundColor = {0.5f, 0, 0, 1};
    front.backgroundColor = {0.75f, 0, 0, 1};
    // Depth clears the depth buffer but not the colour, Nothing clears neither, and `back` keeps
    // the default, which clears both. The clear colour is passed on in all three cases.
    front.clearFlags = CameraClearFlags::Depth;
    middle.clearFlags = CameraClearFlags::Nothing;
    // Bit 5 alone: this camera sees layer 5 and so tag 2, but not tag 1 on the default layer.
    front.cullingMask = 1 << 5;
    Tagged(1, 2000);
    Tagged(2, 2000).GetGameObject().SetLayer(5);

    scenes.Build({540, 960});
    ASSERT_EQ(scenes.SceneCount(), 3u);
    const auto& s = scenes.Scenes();
    EXPECT_FLOAT_EQ(s[0]->camera.clearColour.r, 0.25f);
    EXPECT_TRUE(s[0]->camera.clearColourBuffer);
    EXPECT_TRUE(s[0]->camera.clearDepthBuffer);
    EXPECT_FLOAT_EQ(s[1]->camera.clearColour.r, 0.5f);
    EXPECT_FALSE(s[1]->camera.clearColourBuffer);
    EXPECT_FALSE(s[1]->camera.clearDepthBuffer);
    EXPECT_FLOAT_EQ(s[2]->camera.clearColour.r, 0.75f);
    EXPECT_FALSE(s[2]->camera.clearColourBuffer);
    EXPECT_TRUE(s[2]->camera.clearDepthBuffer);
    EXPECT_EQ(DrawnTags(0), (std::vector<int>{1, 2}));
    EXPECT_EQ(DrawnTags(2), (std::vector<int>{2}));

    middle.SetEnabled(false);
    scenes.Build({540, 960});
    EXPECT_EQ(scenes.SceneCount(), 2u);
    // The projection takes the screen's aspect.
    glm::vec4 corner = s[0]->camera.projection * glm::vec4(5.0f * 540 / 960, 5, -1, 1);
    // Half the view's height is 5 and half its width 5 * 540 / 960 = 2.8125, so the point is the
    // top right corner and must land on (1, 1).
    EXPECT_NEAR(corner.x / corner.w, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y / corner.w, 1.0f, 1e-5f);
}

TEST_F(SceneRendererTest, TheFirstActiveLightLightsTheScene) {
    MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    scenes.Build({540, 960});
    // A scene without a light still has a light entry, with zero intensity.
    EXPECT_EQ(scenes.Scenes()[0]->light.intensity, 0.0f); // no light: ambient only

    auto& sun = MakeLight({0, -1, 0}, LightShadows::Soft);
    sun.intensity = 0.8f;
    sun.shadowStrength = 0.6f;
    auto& other = MakeLight({1, 0, 0}, LightShadows::Hard);
    scenes.Build({540, 960});
    const DirectionalLight& light = scenes.Scenes()[0]->light;
    EXPECT_NEAR(light.direction.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(light.intensity, 0.8f);
    EXPECT_TRUE(light.shadows == LightShadows::Soft);
    EXPECT_FLOAT_EQ(light.shadowStrength, 0.6f);

    // With the first light inactive the second takes over, along with the shadow setting changed
    // after it was made.
    sun.GetGameObject().SetActive(false);
    other.shadows = LightShadows::None;
    scenes.Build({540, 960});
    EXPECT_NEAR(scenes.Scenes()[0]->light.direction.x, 1.0f, 1e-5f);
    EXPECT_TRUE(scenes.Scenes()[0]->light.shadows == LightShadows::None);
}

TEST_F(SceneRendererTest, MaterialsOfOnePictureShareOneTextureSource) {
    MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    auto picture = std::make_shared<Texture2D>(4, 4);
    auto other = std::make_shared<Texture2D>(4, 4);
    for (int i = 0; i < 3; ++i) {
        auto material = Coloured({1, 1, 1, 1});
        // Blocks 0 and 1 have separate materials but the same picture, so their draws must point
        // to the same source; block 2 has a picture of equal size that must not be mistaken for
        // it.
        material->SetMainTexture(i < 2 ? picture : other);
        MakeMesh("Block" + std::to_string(i), "Cube", material);
    }
    scenes.Build({540, 960});
    const auto& draws = scenes.Scenes()[0]->draws;
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_NE(draws[0].material.texture, nullptr);
    EXPECT_EQ(draws[0].material.texture, draws[1].material.texture);
    EXPECT_NE(draws[0].material.texture, draws[2].material.texture);
    EXPECT_EQ(draws[0].material.texture->Width(), 4);
}

TEST_F(SceneRendererTest, ASteadyFrameAllocatesNothing) {
    MakeCamera({0, 5, -10}, {0, -0.5f, 1}, 5);
    MakeLight({0.3f, -1, 0.2f}, LightShadows::Soft);
    auto picture = std::make_shared<Texture2D>(8, 8);
    for (int i = 0; i < 60; ++i) {
        auto material = Coloured({1, 1, 1, 1});
        material->SetMainTexture(picture);
        // Every third block goes to queue 3000, giving 20 transparent and 40 opaque draws, so both
        // kinds are covered.
        material->renderQueue = i % 3 ? 2000 : 3000;
        auto& block = MakeMesh("Block" + std::to_string(i), "Cube", material,
                               {0, 0.5f * static_cast<float>(i), 0});
        block.GetComponent<MeshFilter>()->GetMesh(); // each its own copy, as blocks have
    }
    // Warm-up: one-time allocations happen in these builds and stay out of the count below.
    scenes.Build({540, 960});
    scenes.Build({540, 960});
    {
        // Without this check a counter that never counts would let the test pass. The scope ends
        // it before the real count starts.
        Scene3DTests::AllocationCounter counting; // the counter does count
        auto probe = std::make_unique<int>(1);
        ASSERT_EQ(counting.Count(), 1u);
    }
    // Any allocation between here and the reading of the count fails the test, so keep other work
    // out.
    Scene3DTests::AllocationCounter counter;
    scenes.Build({540, 960});
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(scenes.Scenes()[0]->draws.size(), 60u);
}

TEST_F(SceneRendererTest, ASteadyFrameOfParticlesAndACameraPictureAllocatesNothing) {
    auto& camera = MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    auto picture = std::make_shared<Texture2D>(16, 8);
    camera.SetBackgroundPicture(picture);
    // 50 particles a second that live for one second level off at 50 alive, the number expected
    // below.
    auto& sparks = Make<ParticleSystem>("Sparks", [](ParticleSystem& p) {
        p.emissionRate = 50;
        p.startLifetime = {1, 1};
    });
    // 120 steps of 1/60 s make two seconds, twice the lifetime, so births and deaths balance
    // before counting starts.
    for (int i = 0; i < 120; ++i) { // well into the steady state
        sparks.Simulate(1.0f / 60);
        scenes.Build({540, 960});
    }
    Scene3DTests::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        // Marks the picture as changed in each counted frame, so that following its revision is
        // part of what must not allocate.
        picture->Apply(false);
        sparks.Simulate(1.0f / 60);
        scenes.Build({540, 960});
    }
    EXPECT_EQ(counter.Count(), 0u);
    // This reference is read again after the later Build, so it relies on the scene object being
    // reused.
    const RenderScene& scene = *scenes.Scenes()[0];
    ASSERT_EQ(scene.particles.size(), 1u);
    EXPECT_EQ(scene.particles[0].particles->size(), 50u);
    ASSERT_TRUE(scene.camera.background);
    EXPECT_EQ(scene.camera.background->Revision(), picture->Revision());
    EXPECT_FALSE(scene.camera.background->Mipmapped());
    // A camera that clears depth only draws no picture.
    camera.clearFlags = CameraClearFlags::Depth;
    scenes.Build({540, 960});
    EXPECT_FALSE(scene.camera.background);
}

TEST_F(SceneRendererTest, AWorldCanvasIsRedrawnOnlyWhenWhatItShowsChanges) {
    // The renderer has to be in the services before it is fetched and before the scene layer is
    // installed.
    RendererStage::Install(runtime.Services(), std::make_unique<NullRenderer>(540, 960));
    Renderer& renderer = *runtime.Services().Get<Renderer>();
    SceneRenderer::Install(runtime);
    MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    GameObject& canvas = Create("World");
    canvas.UseRectTransform().sizeDelta = {300, 200};
    canvas.AddComponent<UI::Canvas>()->renderMode = UI::RenderMode::WorldSpace;
    GameObject& face = Create("Face", &canvas);
    face.UseRectTransform().sizeDelta = {100, 100};
    auto* image = face.AddComponent<UI::RawImage>();
    auto picture = std::make_shared<Texture2D>(4, 4);
    image->texture = picture.get();
    const SceneRenderer& layer = *SceneRenderer::Of(runtime);
    // Returns the running total of redraws, not those of one frame: an unchanged number means the
    // canvas was not painted again.
    auto frame = [&] {
        runtime.Step();
        renderer.RenderFrame();
        return layer.Painter().Redraws();
    };
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(frame(), 1u); // nothing changed
    // The canvas's quad, in the scene of the camera.
    ASSERT_EQ(layer.Scenes()[0]->draws.size(), 1u);
    EXPECT_TRUE(layer.Scenes()[0]->draws[0].material.premultiplied);
    image->color = {1, 0, 0, 1};
    EXPECT_EQ(frame(), 2u);
    picture->Apply(false); // the picture it shows moved on
    EXPECT_EQ(frame(), 3u);
    static_cast<RectTransform&>(face.GetTransform()).anchoredPosition = {10, 0};
    EXPECT_EQ(frame(), 4u);
    EXPECT_EQ(frame(), 4u);
}

TEST_F(SceneRendererTest, TheLayerGoesUnderTheCanvases) {
    auto renderer = std::make_unique<NullRenderer>(540, 960);
    Renderer* installed = RendererStage::Install(runtime.Services(), std::move(renderer));
    SceneRenderer::Install(runtime);
    SceneRenderer::Install(runtime); // once is enough; again changes nothing
    // This layer lies just below the canvases, so its quad coming after the scenes shows that the
    // scene layer lies lower still.
    installed->AddLayer(UI::Canvas::LayerBase - 500, [](DrawList& list) {
        list.AddQuad({0, 0, 10, 10}, {1, 1, 1, 1});
    });
    MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    MakeCamera({0, 0, -10}, {0, 0, 1}, 5);
    installed->RenderFrame();
    const auto& commands = installed->LastFrame().Commands();
    // Two cameras give two scene commands, and the quad is the third. A second scene layer from
    // the repeated Install would add more.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].type, DrawList::Type::Scene);
    EXPECT_EQ(commands[1].type, DrawList::Type::Scene);
    EXPECT_EQ(commands[0].rect.width, 540);
    EXPECT_EQ(commands[2].type, DrawList::Type::Quad);
}

} // namespace
