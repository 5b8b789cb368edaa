// Culture-aware upper-casing, as every localisation lookup does it: short
// dictionary keys in the cultures the app ships.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/TextCase.h"

using Engine::UI::TextCase;

namespace {

const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys{"close",     "ok",     "label_142_title",
                                               "προσφορές", "straße", "coupon_redeemed_message"};
    return keys;
}

void UpperCase(benchmark::State& state, const char* culture) {
    // A lookup runs inside the app's runtime, as LocalisationManager::T does.
    Engine::Runtime runtime;
    runtime.GetLog().ClearSinks();
    const auto& keys = Keys();
    std::size_t next = 0;
    for (auto _ : state) {
        std::string upper = TextCase::ToUpper(keys[next++ % keys.size()], culture);
        benchmark::DoNotOptimize(upper);
    }
}

void BM_ToUpperGreek(benchmark::State& state) {
    UpperCase(state, "el-GR");
}
BENCHMARK(BM_ToUpperGreek);

void BM_ToUpperEnglish(benchmark::State& state) {
    UpperCase(state, "en-GB");
}
BENCHMARK(BM_ToUpperEnglish);

} // namespace
