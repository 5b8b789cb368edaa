/*
 * Checks how art objects ripple, pulse, beat and orbit. The first tests call the pure Evaluate
 * function with a time in periods and compare size, opacity and offset. The others put the
 * component on objects in a runtime, step scene time and look at the rectangle, image or material
 * it drives. There the results are relative to the authored values, so expected numbers are the
 * authored ones times a factor or plus an offset.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ar/ARArtMotion.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "platform/engine/ui/Image.h"

namespace {

using Brindle::Framework::AR::ARArtMotion;
using Kind = Brindle::Framework::AR::ARArtMotionKind;

struct MotionCase {
    const char* name;
    Kind kind;
    float cycles;
    float size;
    float alpha;
    float x;
    float y;
};

// Amplitude 0.2, minimum 0.5, radius 10 throughout.
const MotionCase kCases[] = {
    {"ripple starts small and unseen", Kind::Ripple, 0.0f, 0.5f, 0.0f, 0, 0},
    {"ripple is brightest half way out", Kind::Ripple, 0.5f, 0.75f, 1.0f, 0, 0},
    {"ripple starts over each period", Kind::Ripple, 2.25f, 0.625f, 0.7071f, 0, 0},
    {"pulse peaks a quarter in", Kind::Pulse, 0.25f, 1.2f, 1.0f, 0, 0},
    {"pulse ebbs to its minimum", Kind::Pulse, 0.75f, 0.8f, 0.5f, 0, 0},
    {"beat thumps first", Kind::Beat, 0.08f, 1.2f, 1.0f, 0, 0},
    {"beat rests after the second thump", Kind::Beat, 0.7f, 1.0f, 1.0f, 0, 0},
    {"orbit starts to the right", Kind::Orbit, 0.0f, 1.0f, 1.0f, 10, 0},
    {"orbit turns counterclockwise", Kind::Orbit, 1.25f, 1.0f, 1.0f, 0, 10},
};

// The pulse swings by the amplitude, 1 + 0.2 at a quarter and 1 - 0.2 at three quarters. The orbit
// at 1.25 has done one full turn and a quarter, which takes it from (10, 0) to (0, 10).
TEST(ARArtMotionEvaluate, EachMotionAtKnownMomentsOfItsPeriod) {
    for (const MotionCase& c : kCases) {
        const ARArtMotion::Frame frame = ARArtMotion::Evaluate(c.kind, c.cycles, 0.2f, 0.5f, 10.0f);
        EXPECT_NEAR(frame.size, c.size, 2e-3f) << c.name;
        EXPECT_NEAR(frame.alpha, c.alpha, 2e-3f) << c.name;
        EXPECT_NEAR(frame.offset.x, c.x, 1e-3f) << c.name;
        EXPECT_NEAR(frame.offset.y, c.y, 1e-3f) << c.name;
    }
}

TEST(ARArtMotionEvaluate, TheSecondBeatIsSofterThanTheFirst) {
    const float first = ARArtMotion::Evaluate(Kind::Beat, 0.08f, 0.2f, 0.5f, 0).size;
    // 0.3 lies in the second thump. The bounds ask for a clear swell above the resting size of 1,
    // yet below the first thump's peak.
    const float second = ARArtMotion::Evaluate(Kind::Beat, 0.3f, 0.2f, 0.5f, 0).size;
    EXPECT_GT(second, 1.05f);
    EXPECT_LT(second, first);
}

class ARArtMotionTest : public testing::Test {
protected:
    // A fixed step of 0.05 s makes the runs repeatable: half a second is ten frames.
    ARArtMotionTest() { runtime.GetTime().SetFixedDelta(0.05f); }

    // A ring of the circles template: 200 across at (30, 40), 0.8 opaque.
    ARArtMotion& MakeRing(const std::string& name, float phase) {
        // The fields are set after AddComponent but before the first step. A test may still change
        // them on the returned motion, as the orbit test does.
        Engine::GameObject& ring = runtime.CreateGameObject(name);
        Engine::RectTransform& rect = ring.UseRectTransform();
        rect.sizeDelta = {200, 200};
        rect.anchoredPosition = {30, 40};
        ring.AddComponent<Engine::UI::Image>()->color = {1, 1, 1, 0.8f};
        auto* motion = ring.AddComponent<ARArtMotion>();
        motion->motion = Kind::Ripple;
        motion->period = 2.0f;
        motion->phase = phase;
        motion->minimum = 0.5f;
        return *motion;
    }
    static Engine::RectTransform& Rect(ARArtMotion& motion) {
        return *motion.GetTransform().AsRect();
    }
    // Without an image it returns -1, which no opacity can be, so the comparison fails instead of
    // a null pointer being read.
    static float Alpha(ARArtMotion& motion) {
        const auto* image = motion.GetComponent<Engine::UI::Image>();
        return image ? image->color.a : -1.0f;
    }

    Engine::Runtime runtime;
};

TEST_F(ARArtMotionTest, RipplesFromTheAuthoredSizeAndOpacityInSceneTime) {
    ARArtMotion& ring = MakeRing("Ring", 0.0f);
    runtime.StepSeconds(1.0);
    // Half a period: three quarters of the size, fully as opaque as authored.
    EXPECT_NEAR(Rect(ring).sizeDelta.x, 150.0f, 2.0f);
    EXPECT_NEAR(Alpha(ring), 0.8f, 0.01f);
    EXPECT_EQ(Rect(ring).anchoredPosition, glm::vec2(30, 40));
    // 2.1 s in all is 0.05 into the second period: the size is 200 * 0.525 = 105 and the alpha 0.8
    // * sin(9 degrees), about 0.125. Growing from the current size instead of the authored one
    // would miss this.
    runtime.StepSeconds(1.1);
    // Just into the next period: small and faded again.
    EXPECT_LT(Rect(ring).sizeDelta.x, 110.0f);
    EXPECT_LT(Alpha(ring), 0.15f);
}

TEST_F(ARArtMotionTest, RingsAPhaseApartStayApart) {
    ARArtMotion& first = MakeRing("First", 0.0f);
    ARArtMotion& second = MakeRing("Second", 0.5f);
    // A quarter period in, the first ring is 200 * 0.625 = 125 across. The second is half a period
    // ahead, at 200 * 0.875 = 175, hence the 50 between them.
    runtime.StepSeconds(0.5);
    EXPECT_NEAR(Rect(second).sizeDelta.x - Rect(first).sizeDelta.x, 50.0f, 1.0f);
}

TEST_F(ARArtMotionTest, OrbitsRoundItsAuthoredPlace) {
    ARArtMotion& star = MakeRing("Star", 0.0f);
    star.motion = Kind::Orbit;
    star.radius = 100.0f;
    // The offset is then (0, 100), added to the authored (30, 40). Orbiting leaves the size as it
    // was.
    runtime.StepSeconds(0.5); // a quarter turn
    EXPECT_NEAR(Rect(star).anchoredPosition.x, 30.0f, 2.0f);
    EXPECT_NEAR(Rect(star).anchoredPosition.y, 140.0f, 2.0f);
    EXPECT_EQ(Rect(star).sizeDelta, glm::vec2(200, 200));
}

TEST_F(ARArtMotionTest, ThreeDimensionalObjectsPulseOnTheirOwnMaterialCopies) {
    // Both objects get this one material. If the motions wrote their alpha into it, peak and
    // trough would overwrite each other.
    auto shared = std::make_shared<Engine::Material>("Unlit");
    shared->SetColor({0.2f, 0.7f, 0.7f, 0.9f});
    auto make = [&](const char* name, float phase) -> Engine::GameObject& {
        Engine::GameObject& aura = runtime.CreateGameObject(name);
        aura.GetTransform().localScale = {1.7f, 1.7f, 1.0f};
        aura.AddComponent<Engine::MeshFilter>()->mesh = "Quad";
        aura.AddComponent<Engine::MeshRenderer>()->SetMaterial(shared);
        auto* motion = aura.AddComponent<ARArtMotion>();
        motion->motion = Kind::Pulse;
        motion->period = 2.0f;
        motion->phase = phase;
        motion->amplitude = 0.1f;
        motion->minimum = 0.5f;
        return aura;
    };
    Engine::GameObject& peak = make("Peak", 0.0f);
    // Half a period ahead of the other, so after 0.5 s of a 2 s period the peak is at 0.25 and the
    // trough at 0.75.
    Engine::GameObject& trough = make("Trough", 0.5f);
    runtime.StepSeconds(0.5);
    auto alpha = [](Engine::GameObject& o) {
        return o.GetComponent<Engine::MeshRenderer>()->CurrentMaterial()->Color().a;
    };
    // The factor is 1.1 at the peak and 0.9 at the trough: 1.7 * 1.1 = 1.87 and 1.7 * 0.9 = 1.53.
    // Depth is scaled too, from 1.0 to 1.1.
    EXPECT_NEAR(peak.GetTransform().localScale.x, 1.87f, 0.02f);
    EXPECT_NEAR(peak.GetTransform().localScale.z, 1.1f, 0.02f);
    EXPECT_NEAR(trough.GetTransform().localScale.x, 1.53f, 0.02f);
    EXPECT_NEAR(alpha(peak), 0.9f, 0.01f);
    // The authored 0.9 times the minimum of 0.5.
    EXPECT_NEAR(alpha(trough), 0.45f, 0.01f);
    // The shared material keeps its authored alpha, so the fading happened on copies.
    EXPECT_FLOAT_EQ(shared->Color().a, 0.9f);
}

} // namespace
