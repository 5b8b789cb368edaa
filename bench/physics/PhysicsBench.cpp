// Step cost of the physics world: 30 pieces falling past the edge of a static
// tower of 500 blocks, as a long minigame leaves them.
//   build/<dir>/bench/physics/physics_bench [steps]
// Figures, per case: microseconds per world step (median, 99th percentile,
// worst) and heap allocations per step, counted by this executable's own
// malloc, which every allocation of the process (the solver's included) goes
// through. Cases:
//   falling        the pieces tumble off the top and fall past the tower
//   moving stack   the same while the tower's parent sinks every frame (the AR
//                  stack), so every block of it moves
//   frame          a whole Runtime frame (one physics step) of the first case

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/PhysicsTypes.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TowerBlocks = 500;
constexpr int Pieces = 30;
constexpr float BlockHeight = 0.2f;
constexpr float Step = 0.02f;
constexpr float Top = TowerBlocks * BlockHeight;

struct Scene {
    Engine::Runtime runtime;
    Engine::GameObject* stack{nullptr};
    std::vector<Engine::Rigidbody*> pieces;
    int respawns{0};
};

// Puts piece `i` back above the tower's edge, at rest, turned a little so no
// two land alike.
void Respawn(Scene& scene, int i) {
    Engine::Rigidbody& piece = *scene.pieces[static_cast<std::size_t>(i)];
    Engine::Transform& transform = piece.GetTransform();
    const float side = (i % 2 == 0) ? 1.0f : -1.0f;
    const float stackY = scene.stack->GetTransform().localPosition.y;
    transform.localPosition = {side * (0.55f + 0.01f * static_cast<float>(i % 7)),
                               stackY + Top + 0.3f + 0.25f * static_cast<float>(i % 5), 0.0f};
    transform.localRotation = glm::angleAxis(0.02f * static_cast<float>(i), glm::vec3(0, 1, 0));
    piece.SetVelocity(glm::vec3(0.0f));
    piece.SetAngularVelocity(glm::vec3(0.0f));
    ++scene.respawns;
}

void Build(Scene& scene) {
    Engine::Runtime& runtime = scene.runtime;
    runtime.GetLog().ClearSinks();
    runtime.SetHeadless(true);
    runtime.GetTime().SetFixedDelta(Step);
    runtime.GetTime().SetFixedStep(Step);
    Engine::RegisterPhysicsTypes(runtime.Types());
    Engine::PhysicsWorld::Install(runtime);

    scene.stack = &runtime.CreateGameObject("Stack");
    for (int b = 0; b < TowerBlocks; ++b) {
        Engine::GameObject& block = runtime.CreateGameObject("Block", scene.stack);
        block.GetTransform().localPosition = {0.0f, (static_cast<float>(b) + 0.5f) * BlockHeight,
                                              0.0f};
        block.GetTransform().localScale = {1.0f, BlockHeight, 1.0f};
        block.AddComponent<Engine::BoxCollider>();
    }
    for (int i = 0; i < Pieces; ++i) {
        Engine::GameObject& object = runtime.CreateGameObject("Piece");
        object.SetActive(false);
        object.GetTransform().localScale = {0.3f, BlockHeight, 1.0f};
        object.AddComponent<Engine::BoxCollider>();
        scene.pieces.push_back(object.AddComponent<Engine::Rigidbody>());
        object.SetActive(true);
        Respawn(scene, i);
    }
}

// Pieces that fell 15 m below the top start again: about two seconds of flight
// each, so the thirty are always somewhere between the edge and the drop.
void Recycle(Scene& scene) {
    const float floorY = scene.stack->GetTransform().localPosition.y + Top - 15.0f;
    for (int i = 0; i < Pieces; ++i)
        if (scene.pieces[static_cast<std::size_t>(i)]->GetTransform().localPosition.y < floorY)
            Respawn(scene, i);
}

struct Figures {
    std::vector<double> micros;
    std::size_t allocations{0};
};

void Report(const char* name, Figures& figures, int respawns) {
    auto& m = figures.micros;
    std::sort(m.begin(), m.end());
    const auto at = [&](double share) {
        return m[std::min(m.size() - 1,
                          static_cast<std::size_t>(share * static_cast<double>(m.size())))];
    };
    std::printf("%-14s median %7.1f us  p99 %7.1f us  worst %7.1f us", name, at(0.5), at(0.99),
                m.back());
    if (BenchSupport::CountsAllocations())
        std::printf("  allocations/step %.3f",
                    static_cast<double>(figures.allocations) / static_cast<double>(m.size()));
    std::printf("  (%zu steps, %d pieces restarted)\n", m.size(), respawns);
}

// Runs `steps` timed steps of `once` after a warm-up that lets the pieces
// spread out; recycling runs between steps, outside the timing and the count.
Figures Measure(Scene& scene, int steps, const std::function<void()>& once,
                const std::function<void()>& between) {
    for (int i = 0; i < 400; ++i) {
        between();
        once();
    }
    Figures figures;
    figures.micros.reserve(static_cast<std::size_t>(steps));
    scene.respawns = 0;
    for (int i = 0; i < steps; ++i) {
        between();
        const std::size_t before = BenchSupport::ThreadAllocations();
        const auto start = Clock::now();
        once();
        const auto end = Clock::now();
        figures.allocations += BenchSupport::ThreadAllocations() - before;
        figures.micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    std::printf("physics: %d static blocks, %d dynamic pieces, step %.0f ms\n", TowerBlocks, Pieces,
                static_cast<double>(Step) * 1000.0);
    {
        Scene scene;
        Build(scene);
        Engine::PhysicsWorld& world = Engine::PhysicsWorld::Install(scene.runtime);
        auto figures = Measure(
            scene, steps, [&] { world.Step(Step); }, [&] { Recycle(scene); });
        Report("falling", figures, scene.respawns);
    }
    {
        Scene scene;
        Build(scene);
        Engine::PhysicsWorld& world = Engine::PhysicsWorld::Install(scene.runtime);
        auto sink = [&] {
            scene.stack->GetTransform().localPosition.y -= 0.01f;
            Recycle(scene);
        };
        auto figures = Measure(
            scene, steps, [&] { world.Step(Step); }, sink);
        Report("moving stack", figures, scene.respawns);
    }
    {
        Scene scene;
        Build(scene);
        auto figures = Measure(
            scene, steps, [&] { scene.runtime.Step(); }, [&] { Recycle(scene); });
        Report("frame", figures, scene.respawns);
    }
    return 0;
}
