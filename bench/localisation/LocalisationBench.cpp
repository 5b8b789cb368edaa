// Load time of a 5,000-key dictionary (read, parse, replace, re-translate the
// labels that follow language changes) and the cost of one lookup.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Text.h"
#include "ui/LocalisationManager.h"
#include "ui/UITranslate.h"

using Vantor::Localisation::LocalisationManager;

namespace {

std::string Key(int i) {
    return "LABEL_" + std::to_string(i) + "_TITLE";
}

// Two cultures of `keys` entries each, with Greek texts of typical length.
std::filesystem::path WriteDictionaries(int keys) {
    // The process id keeps two runs at the same time out of each other's files. Within one process
    // every Fixture gets this same path and deletes it at the end, so only one may be alive at a
    // time.
    auto folder = std::filesystem::temp_directory_path() /
                  ("brindle-loc-bench-" + std::to_string(::getpid()));
    // Makes the parent folder as well; an ofstream creates no directories itself.
    std::filesystem::create_directories(folder / "loc");
    for (const char* culture : {"en-GB", "el-GR"}) {
        std::ofstream out(folder / "loc" / (std::string(culture) + ".json"));
        out << "{\n";
        // The comma goes before each entry but the first, because JSON allows none after the last.
        for (int i = 0; i < keys; ++i)
            out << (i ? ",\n" : "") << "  \"" << Key(i) << "\": \"" << culture
                << " Καλημέρα, αυτό είναι το κείμενο αριθμός " << i << "\"";
        out << "\n}\n";
    }
    return folder;
}

struct Fixture {
    explicit Fixture(int keys) : folder(WriteDictionaries(keys)) {
        runtime.GetLog().ClearSinks();
        runtime.GetResources().SetRoot(folder);
        runtime.Types().RegisterComponent<Vantor::Localisation::UITranslate>();
    }
    ~Fixture() {
        // These are statics and outlive the fixture, so they are emptied for the next benchmark.
        // The runtime still exists here, since members are destroyed after this body.
        LocalisationManager::dictionary.clear();
        LocalisationManager::onLanguageChange.Clear();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    Engine::Runtime runtime;
};

void BM_LoadDictionary(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const int labels = static_cast<int>(state.range(1));
    Fixture fixture(keys);
    for (int i = 0; i < labels; ++i) {
        auto& object = fixture.runtime.CreateGameObject("Label" + std::to_string(i));
        // The remainder keeps the key within the dictionary when there are more labels than keys;
        // 500 labels over 5,000 keys take keys 0 to 499.
        object.AddComponent<Engine::UI::Text>()->SetText(Key(i % keys));
        object.AddComponent<Vantor::Localisation::UITranslate>();
    }
    bool greek = false;
    for (auto _ : state) {
        // Flipped before the load, so the first pass loads el-GR, the second en-GB, and no pass
        // repeats the culture before it.
        greek = !greek;
        bool loaded = LocalisationManager::LoadDicionary("loc/", greek ? "el-GR" : "en-GB");
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["keys"] = keys;
    state.counters["labels"] = labels;
    // A rate counter is divided by the measured time: 10 passes over 5,000 keys count as 50,000
    // entries.
    state.counters["entries_per_s"] =
        benchmark::Counter(static_cast<double>(keys) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// The arguments are keys, then labels. The run with 0 labels gives the cost of the load alone, to
// set against the one with 500.
BENCHMARK(BM_LoadDictionary)->Args({5000, 0})->Args({5000, 500})->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state) {
    Fixture fixture(5000);
    LocalisationManager::LoadDicionary("loc/", "el-GR");
    std::vector<std::string> asked;
    // Odd entries ask for a key as written, even ones for its lower-case form: LABEL_71_TITLE,
    // then label_142_title. The highest number is 63 * 71 = 4473, within the 5,000 keys.
    for (int i = 0; i < 64; ++i)
        asked.push_back(i % 2 ? Key(i * 71) : "label_" + std::to_string(i * 71) + "_title");
    std::size_t next = 0;
    for (auto _ : state) {
        // Cycles through the 64 prepared keys, so building them stays out of the timing.
        std::string text = LocalisationManager::T(asked[next++ % asked.size()]);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Lookup);

} // namespace

BENCHMARK_MAIN();
