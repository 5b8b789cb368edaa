/*
 * Times how long one scripted condition takes to check as the scene grows. Each benchmark builds a
 * Scene with the asked number of filler objects and one Panel behind them, parses its condition
 * once, and then repeats only the check. The expected values in the registered conditions are tied
 * to what Scene puts into the Panel, so the two must be changed together.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/driver/ConditionChecker.h"
#include "platform/driver/ScriptParser.h"
#include "platform/driver/TargetResolver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/UITypes.h"

namespace {

// The names given to VisitFields here and in Panel are the ones the condition lines spell out, as
// in m_Rows[42].m_Price.
struct Row {
    std::string m_Name;
    int m_Price{0};
    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "m_Name", m_Name);
        Engine::Field(v, "m_Price", m_Price);
    }
};

// The component the checks look for, placed after every other object so the
// search for the first living one walks the whole scene.
class Panel : public Engine::Component {
public:
    std::vector<Row> m_Rows;
    Engine::Ref<Engine::UI::Text> m_Title;
    void VisitFields(Engine::FieldVisitor& v) override {
        Engine::Field(v, "m_Rows", m_Rows);
        Engine::Field(v, "m_Title", m_Title);
    }
};

struct Scene {
    Engine::Runtime runtime;
    std::shared_ptr<Engine::CaptureLogSink> log = std::make_shared<Engine::CaptureLogSink>();

    explicit Scene(int objects) {
        // Leaves the capturing sink as the runtime's only one; the same sink is handed to the
        // ConditionChecker.
        runtime.GetLog().ClearSinks();
        runtime.GetLog().AddSink(log);
        Engine::UI::RegisterUITypes(runtime.Types());
        runtime.Types().RegisterComponent<Panel>("Bench.Panel");
        for (int i = 0; i < objects; ++i) {
            Engine::GameObject& object = runtime.CreateGameObject("Object" + std::to_string(i));
            object.UseRectTransform();
            object.AddComponent<Engine::UI::Text>()->text = "label " + std::to_string(i);
        }
        Engine::GameObject& holder = runtime.CreateGameObject("Holder");
        auto* panel = holder.AddComponent<Panel>();
        // Row i has price i and there are 50 rows, which is what makes "m_Rows[42].m_Price 42" and
        // "count Panel.m_Rows 50" hold.
        for (int i = 0; i < 50; ++i)
            panel->m_Rows.push_back(Row{"row " + std::to_string(i), i});
        Engine::GameObject& title = runtime.CreateGameObject("Title", &holder);
        auto* text = title.AddComponent<Engine::UI::Text>();
        text->text = "Products";
        panel->m_Title = text;
        // Runs the first frames here, so that their work stays out of the timed loop.
        runtime.StepFrames(2);
    }
};

// Dereferences both the command and its condition, so the line must parse and must be of a kind
// that carries a condition.
Platform::ScriptCondition Condition(const std::string& line) {
    std::string error;
    auto command = Platform::ScriptParser::ParseLine(line, 1, &error);
    return *command->condition;
}

void BM_CheckCondition(benchmark::State& state, const char* line) {
    Scene scene(static_cast<int>(state.range(0)));
    Platform::ConditionChecker checker(scene.runtime, scene.log);
    const Platform::ScriptCondition condition = Condition(line);
    for (auto _ : state) {
        auto outcome = checker.Check(condition);
        // Keeps the compiler from dropping a check whose result is otherwise little used.
        benchmark::DoNotOptimize(outcome);
        // A condition that does not hold is reported as an error, since its time would not stand
        // for a successful check.
        if (outcome.status != Platform::ConditionChecker::Outcome::Status::Held)
            state.SkipWithError(("condition does not hold: " + outcome.found).c_str());
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
}

// The filler counts rise tenfold from 100 to 10000, which shows how the cost grows with the scene.
BENCHMARK_CAPTURE(BM_CheckCondition, list_element_field, "expect value Panel.m_Rows[42].m_Price 42")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000);
// Goes through the Panel's reference to the Text on the Title object, not to a field of the Panel
// itself.
BENCHMARK_CAPTURE(BM_CheckCondition, text_through_reference, "expect text Panel.m_Title Products")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000);
// Names the object by its path from the root: Title was created as a child of Holder.
BENCHMARK_CAPTURE(BM_CheckCondition, object_path, "expect active /Holder/Title")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000);
BENCHMARK_CAPTURE(BM_CheckCondition, count, "expect count Panel.m_Rows 50")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000);

} // namespace

BENCHMARK_MAIN();
