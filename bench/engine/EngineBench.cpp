// Frame overhead of the engine core and the cost of loading a large scene.
//   build/<dir>/bench/engine/brindle_engine_bench
// Figures: time per frame (or per load or copy), and items_per_second, the
// components served or objects made per second.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace {

// A component with a per-frame hook that does a little real work.
class Spinner final : public Engine::Component {
public:
    float m_Speed{1.0f};
    float m_Angle{0.0f};
    Engine::Ref<Engine::GameObject> m_Anchor;

    void VisitFields(Engine::FieldVisitor& v) override {
        Engine::Field(v, "m_Speed", m_Speed);
        Engine::Field(v, "m_Angle", m_Angle);
        Engine::Field(v, "m_Anchor", m_Anchor);
    }
    void Update() override { m_Angle += m_Speed * GetRuntime().GetTime().DeltaTime(); }
};

// A component without per-frame hooks: what the frame loop costs by itself.
class Idle final : public Engine::Component {};

// A component that keeps one routine waiting for the next frame.
class Ticker final : public Engine::Component {
public:
    int ticks{0};
    void Start() override { StartRoutine(Tick(&ticks)); }

private:
    static Engine::Routine Tick(int* ticks) {
        while (true) {
            co_await Engine::NextFrame();
            ++*ticks;
        }
    }
};

std::unique_ptr<Engine::Runtime> QuietRuntime() {
    auto runtime = std::make_unique<Engine::Runtime>();
    runtime->GetLog().ClearSinks();
    runtime->Types().RegisterComponent<Spinner>("Bench.Spinner");
    return runtime;
}

// range(0) components spread over range(1) objects.
template <class C> void Frame(benchmark::State& state) {
    const auto components = state.range(0);
    const auto objects = state.range(1);
    auto runtime = QuietRuntime();
    for (std::int64_t o = 0; o < objects; ++o) {
        auto& object = runtime->CreateGameObject("Object" + std::to_string(o));
        for (std::int64_t c = 0; c < components / objects; ++c)
            object.AddComponent<C>();
    }
    runtime->StepFrames(2); // past Start
    for (auto _ : state)
        runtime->Step();
    // Components served per second (the inverse is the cost per component).
    state.SetItemsProcessed(state.iterations() * components);
}

void FrameUpdating(benchmark::State& state) {
    Frame<Spinner>(state);
}
void FrameIdle(benchmark::State& state) {
    Frame<Idle>(state);
}
void FrameRoutines(benchmark::State& state) {
    Frame<Ticker>(state);
}

// One root per 50 objects, each with a Spinner whose reference points at its
// root, as scene files reference objects by path.
std::string SceneOf(int objects) {
    std::string text = R"({"objects": [)";
    int made = 0;
    for (int root = 0; made < objects; ++root) {
        std::string rootName = "Root" + std::to_string(root);
        text += root ? "," : "";
        text += R"({"name": ")" + rootName + R"(", "children": [)";
        ++made;
        for (int child = 0; child < 49 && made < objects; ++child, ++made) {
            text += child ? "," : "";
            text +=
                R"({"name": "Child)" + std::to_string(child) +
                R"(", "components": [{"type": "Transform", "fields": {"localPosition": [1, 2, 3]}},)" +
                R"({"type": "Bench.Spinner", "fields": {"m_Speed": 2.5, "m_Anchor": "/)" +
                rootName + R"("}}]})";
        }
        text += "]}";
    }
    return text + "]}";
}

// Reading the file, building every object and replacing the scene.
void LoadScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    auto directory = std::filesystem::temp_directory_path() /
                     ("brindle-bench-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "Large.scene.json") << SceneOf(objects);
    for (auto _ : state) {
        state.PauseTiming();
        auto runtime = QuietRuntime();
        runtime->SetSceneDirectory(directory);
        state.ResumeTiming();
        if (!runtime->LoadSceneNow("Large"))
            state.SkipWithError("the scene did not load");
        state.PauseTiming();
        runtime.reset(); // tearing down is not loading
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects); // objects loaded per second
    std::filesystem::remove_all(directory);
}

// The same through LoadSceneAsync: two frames, the old scene of the same size
// destroyed on the way.
void ReplaceScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    auto runtime = QuietRuntime();
    std::string text = SceneOf(objects);
    runtime->LoadSceneFromText("Large", text);
    runtime->StepFrames(2);
    for (auto _ : state) {
        auto op = runtime->LoadSceneFromText("Large", text);
        while (!op->IsDone())
            runtime->Step();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

void InstantiateTree(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    auto runtime = QuietRuntime();
    runtime->LoadSceneFromText("Template", SceneOf(objects));
    runtime->StepFrames(2);
    auto& original = *runtime->Roots().front();
    for (auto _ : state) {
        auto& copy = runtime->Instantiate(original);
        state.PauseTiming();
        Engine::Destroy(copy);
        runtime->Step();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

} // namespace

BENCHMARK(FrameUpdating)->Args({10000, 10000})->Args({10000, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameIdle)->Args({10000, 10000})->Args({10000, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameRoutines)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadScene)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceScene)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(InstantiateTree)->Arg(50)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
