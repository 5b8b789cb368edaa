/*
 * Checks that a shown ring grows to a multiple of its authored scale while its material's alpha
 * falls to zero, and that each showing starts afresh. The fixture builds inactive rings sharing
 * one material on a runtime with fixed 0.05 s frames; the tests activate them, step time and read
 * the alpha back through the renderer's current material. The last test calls the easing function
 * directly, without a runtime.
 */
#include <gtest/gtest.h>

#include <memory>

#include "minigame/GrowAndFade.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/scene3d/MeshRenderer.h"

namespace {

class GrowAndFadeTest : public testing::Test {
protected:
    GrowAndFadeTest() {
        runtime.GetTime().SetFixedDelta(0.05f);
        shared->SetColor("_Color", {1, 1, 1, 0.8f});
    }
    // A pooled ring: inactive, sharing the one authored material.
    Engine::GameObject& MakeRing(const std::string& name) {
        Engine::GameObject& made = runtime.CreateGameObject(name);
        made.SetActive(false);
        made.GetTransform().localScale = {1.5f, 1.5f, 1.0f};
        made.AddComponent<Engine::MeshFilter>();
        made.AddComponent<Engine::MeshRenderer>()->SetMaterial(shared);
        auto* fade = made.AddComponent<GrowAndFade>();
        fade->duration = 0.5f;
        fade->endScale = 2.0f;
        return made;
    }
    float Alpha(Engine::GameObject& object) {
        return object.GetComponent<Engine::MeshRenderer>()->CurrentMaterial()->GetColor("_Color").a;
    }

    Engine::Runtime runtime;
    std::shared_ptr<Engine::Material> shared = std::make_shared<Engine::Material>("Unlit");
    // Must stay declared after runtime and shared: members initialise in declaration order, and
    // MakeRing uses both.
    Engine::GameObject& ring = MakeRing("Ring");
};

TEST_F(GrowAndFadeTest, GrowsAndFadesOutOverItsDurationEachTimeItIsShown) {
    // The second pass catches growth that starts from the last reached scale: x would then end at
    // 6 instead of 3.
    for (int showing = 0; showing < 2; ++showing) {
        ring.SetActive(true);
        runtime.StepFrames(1);
        const float early = Alpha(ring);
        EXPECT_GT(early, 0.5f);
        EXPECT_LT(early, 0.8f);
        EXPECT_GT(ring.GetTransform().localScale.x, 1.5f);
        // 0.05 + 0.6 s is past the 0.5 s duration, so the end values must hold: x is 1.5 x 2 = 3
        // and z is 1 x 2 = 2.
        runtime.StepSeconds(0.6);
        EXPECT_FLOAT_EQ(Alpha(ring), 0.0f);
        EXPECT_FLOAT_EQ(ring.GetTransform().localScale.x, 3.0f);
        EXPECT_FLOAT_EQ(ring.GetTransform().localScale.z, 2.0f);
        ring.SetActive(false);
    }
    // The authored material is never faded: each ring fades a copy.
    EXPECT_FLOAT_EQ(shared->GetColor("_Color").a, 0.8f);
}

TEST_F(GrowAndFadeTest, CopiesFadeApart) {
    Engine::GameObject& second = MakeRing("Second");
    ring.SetActive(true);
    runtime.StepSeconds(0.3);
    second.SetActive(true);
    runtime.StepFrames(1);
    EXPECT_LT(Alpha(ring), Alpha(second));
}

TEST(GrowAndFadeProgress, EasesOutAndHoldsAtTheEnd) {
    GrowAndFade fade;
    fade.duration = 1.0f;
    EXPECT_FLOAT_EQ(fade.Progress(0.0f), 0.0f);
    // Half way gives 1 - (1 - 0.5)^2 = 0.75, where a linear ramp would give 0.5.
    EXPECT_FLOAT_EQ(fade.Progress(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(fade.Progress(2.0f), 1.0f);
    // A zero duration counts as finished at once, so no 0 / 0 reaches the result.
    fade.duration = 0.0f;
    EXPECT_FLOAT_EQ(fade.Progress(0.0f), 1.0f);
}

} // namespace
