/*
 * Checks particle counts, looks and motion by stepping the runtime a fixed number of frames, at 60
 * a second, and comparing with values worked out by hand. Systems either emit at a steady rate or
 * hold a single particle from Emit with playOnAwake off. Quads are a snapshot: RefreshQuads has to
 * run after stepping or moving the system and before they are read.
 */
#include <gtest/gtest.h>

#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/ParticleSystem.h"
#include "support/RuntimeRig.h"

using namespace Engine;

namespace {

class ParticleSystemTest : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    // A fixed seed makes the random draws repeat from run to run.
    ParticleSystemTest() { runtime.GetRandom().Seed(7); }

    // Both ends of the lifetime range are equal, so every particle lives equally long and counts
    // can be predicted. The cap of 1000 is far above what these rates reach, so it plays no part
    // unless a test lowers it.
    ParticleSystem& MakeSystem(float rate, float lifetime) {
        return Make<ParticleSystem>("Sparks", [&](ParticleSystem& p) {
            p.emissionRate = rate;
            p.startLifetime = {lifetime, lifetime};
            p.maxParticles = 1000;
        });
    }
};

struct CountCase {
    float rate;
    float lifetime;
    int frames;
    std::size_t alive;
};

TEST_F(ParticleSystemTest, CountsFollowTheRateAndTheLifetime) {
    // At 60 frames a second: half a second of 10 a second is 5; a second of
    // 1-second lives holds 10 however long it runs; a life shorter than the
    // gap between two emissions leaves at most one.
    const CountCase cases[] = {
        {10, 1, 30, 5}, {10, 1, 60, 10}, {10, 1, 600, 10}, {30, 0.5f, 300, 15}, {6, 0.1f, 30, 1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << "/s, " << c.lifetime << " s, " << c.frames << " frames");
        ParticleSystem& system = MakeSystem(c.rate, c.lifetime);
        runtime.StepFrames(c.frames);
        // The last case depends on the frame chosen: 6 a second is one every 10 frames and a life
        // is 6 frames, so frame 30 catches a particle just emitted, while a count shortly before
        // it would find none.
        EXPECT_EQ(system.ParticleCount(), c.alive);
        runtime.Destroy(system.GetGameObject());
        // Gives the destroyed system a frame to go before the next case makes its own.
        runtime.Step();
    }
}

TEST_F(ParticleSystemTest, ColourAndSizeMoveFromStartToEndOverALife) {
    auto& system = Make<ParticleSystem>("Spark", [](ParticleSystem& p) {
        p.playOnAwake = false;
        p.startLifetime = {2, 2};
        p.startSize = {0.4f, 0.4f};
        p.sizeOverLifetime = 0.5f;
        p.startColor = {1, 0, 0, 1};
        p.endColor = {0, 0, 1, 0};
        p.startSpeed = {0, 0};
    });
    system.Emit(1);
    runtime.StepFrames(60); // half its life
    system.RefreshQuads();
    ASSERT_EQ(system.Quads()->size(), 1u);
    const ParticleQuad& quad = system.Quads()->front();
    // The size factor runs from 1 to sizeOverLifetime, so at half life it is 0.75 and 0.4 * 0.75 =
    // 0.3.
    EXPECT_NEAR(quad.size, 0.3f, 1e-3f);
    EXPECT_NEAR(quad.colour.r, 0.5f, 1e-3f);
    EXPECT_NEAR(quad.colour.b, 0.5f, 1e-3f);
    EXPECT_NEAR(quad.colour.a, 0.5f, 1e-3f);
    // Emit adds particles without starting the system, so it is alive yet not playing.
    EXPECT_FALSE(system.IsPlaying());
    // 60 + 61 is one frame more than the 120 of a two-second life, which leaves room for rounding
    // in the summed time.
    runtime.StepFrames(61);
    EXPECT_EQ(system.ParticleCount(), 0u);
    EXPECT_FALSE(system.IsAlive());
}

TEST_F(ParticleSystemTest, StopLetsTheLivingRunOutAndClearEndsThemAtOnce) {
    ParticleSystem& system = MakeSystem(20, 1);
    runtime.StepFrames(60);
    ASSERT_EQ(system.ParticleCount(), 20u);
    system.Stop();
    // After a second at 20 a second the ages are spread evenly over one life, so half a second
    // without emission removes the older 10.
    runtime.StepFrames(30);
    EXPECT_EQ(system.ParticleCount(), 10u);
    EXPECT_TRUE(system.IsAlive());
    runtime.StepFrames(31);
    EXPECT_EQ(system.ParticleCount(), 0u);
    EXPECT_FALSE(system.IsAlive());

    system.Play();
    runtime.StepFrames(30);
    EXPECT_EQ(system.ParticleCount(), 10u);
    // Clear removes the particles but does not stop emission, unlike Stop, which does the reverse.
    system.Clear();
    EXPECT_EQ(system.ParticleCount(), 0u);
    EXPECT_TRUE(system.IsAlive()); // still emitting
}

TEST_F(ParticleSystemTest, ACycleThatDoesNotLoopEmitsItsDurationsWorthAndStops) {
    auto& system = Make<ParticleSystem>("Burst", [](ParticleSystem& p) {
        p.looping = false;
        p.duration = 0.5f;
        p.emissionRate = 20;
        p.startLifetime = {10, 10};
    });
    // Half a second at 20 a second gives 10. The run lasts two seconds and lives last ten, so none
    // has died and the count is the total emitted.
    runtime.StepFrames(120);
    EXPECT_EQ(system.ParticleCount(), 10u);
    EXPECT_FALSE(system.IsPlaying());
}

TEST_F(ParticleSystemTest, ThePoolStopsAtMaxParticles) {
    ParticleSystem& system = MakeSystem(100, 10);
    // Lowered after the system was made, so the limit must be read while emitting. Without it, one
    // second would give 100 particles.
    system.maxParticles = 25;
    runtime.StepFrames(60);
    EXPECT_EQ(system.ParticleCount(), 25u);
    // A direct Emit obeys the same limit and adds nothing to a full pool.
    system.Emit(10);
    EXPECT_EQ(system.ParticleCount(), 25u);
}

TEST_F(ParticleSystemTest, LocalParticlesMoveWithTheSystemAndWorldOnesStay) {
    for (auto space : {ParticleSimulationSpace::Local, ParticleSimulationSpace::World}) {
        SCOPED_TRACE(space == ParticleSimulationSpace::Local ? "local" : "world");
        auto& system = Make<ParticleSystem>("Trail", [&](ParticleSystem& p) {
            p.playOnAwake = false;
            p.simulationSpace = space;
            p.startSpeed = {0, 0};
            p.shapeRadius = 0;
            p.startLifetime = {10, 10};
        });
        // Set before Emit, this is where the particle is born; the second move, after it, is what
        // tells the two spaces apart. With no speed and no radius nothing else can shift it.
        system.GetTransform().localPosition = {1, 2, 3};
        system.Emit(1);
        system.GetTransform().localPosition = {5, 2, 3};
        system.RefreshQuads();
        const glm::vec3 expected =
            space == ParticleSimulationSpace::Local ? glm::vec3(5, 2, 3) : glm::vec3(1, 2, 3);
        EXPECT_NEAR(glm::distance(system.Quads()->front().centre, expected), 0.0f, 1e-5f);
        runtime.Destroy(system.GetGameObject());
        runtime.Step();
    }
}

TEST_F(ParticleSystemTest, GravityPullsAlongWorldYAndTheScaledClockDrivesIt) {
    auto& system = Make<ParticleSystem>("Drop", [](ParticleSystem& p) {
        p.playOnAwake = false;
        p.startSpeed = {0, 0};
        p.shapeRadius = 0;
        p.gravity = -2;
        p.startLifetime = {10, 10};
    });
    // Turned on its side: world y is not its local y.
    system.GetTransform().localRotation = glm::angleAxis(1.5707963f, glm::vec3(0, 0, 1));
    system.Emit(1);
    runtime.GetTime().SetTimeScale(0.5f);
    runtime.StepFrames(120); // one scaled second
    system.RefreshQuads();
    // Two real seconds at half speed are 120 steps of 1/120 s. Adding velocity before moving gives
    // 2 * (120 * 121 / 2) / 120², about 1.008, well within the tolerance.
    const glm::vec3 at = system.Quads()->front().centre;
    // About g t^2 / 2 = 1 down (the step sum runs a little ahead of it).
    EXPECT_NEAR(at.y, -1.0f, 0.03f);
    // After the quarter turn, local y lies along world x, so gravity applied in local space would
    // show up here as a shift of about 1.
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, TheSameSeedEmitsTheSameParticles) {
    auto positions = [&] {
        // Seeding again inside the function starts both runs from the same state, whatever was
        // drawn before.
        runtime.GetRandom().Seed(42);
        ParticleSystem& system = MakeSystem(30, 2);
        runtime.StepFrames(20);
        system.RefreshQuads();
        // The centres are copied out because the system is destroyed before the function returns.
        std::vector<glm::vec3> out;
        for (const ParticleQuad& quad : *system.Quads())
            out.push_back(quad.centre);
        runtime.Destroy(system.GetGameObject());
        runtime.Step();
        return out;
    };
    const auto first = positions();
    // 20 frames at 30 a second make about 10 particles; asking for 9 allows for rounding. It also
    // keeps two empty lists from passing as equal, and front and back below need a filled list.
    ASSERT_GE(first.size(), 9u);
    EXPECT_EQ(first, positions());
    // And the particles spread over the sphere rather than sitting together.
    EXPECT_GT(glm::distance(first.front(), first.back()), 0.01f);
}

} // namespace
