// Chains of 1,000 queued calls to the loopback test server, stepped like the
// headless frame loop. Figures per run:
//   frames_per_call  frames from the first start to the last answer, per call
//                    (the queue's floor is one frame per call)
//   worst_cpu_ms     the main thread's CPU time in its worst frame (network
//                    waits take no CPU; decoding runs on the worker)
//   mean_cpu_ms      the same, averaged over the frames
//   connections      TCP connections the server accepted (keep-alive: 1)
//   peak_rss_mb      the process's peak resident memory so far
#include <algorithm>
#include <ctime>
#include <string>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "data/SavedData.h"
#include "support/RestRig.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

using Orvane::Framework::Managers::RestManager;
using TestSupport::RestRig;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;

namespace {

constexpr int kCalls = 1000;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Queues kCalls operations through `queue(i, done)` and steps until all have
// answered, recording per-frame CPU time.
template <class Queue>
void RunChain(benchmark::State& state, RestRig& rig, TestHttpServer& server, Queue queue) {
    int answered = 0, failed = 0;
    long frames = 0;
    double worst = 0.0, total = 0.0;
    for (auto _ : state) {
        answered = failed = 0;
        frames = 0;
        worst = total = 0.0;
        for (int i = 0; i < kCalls; ++i)
            queue(i, answered, failed);
        while (answered + failed < kCalls && frames < 100 * kCalls) {
            const double before = ThreadCpuMs();
            rig.runtime.Step();
            const double spent = ThreadCpuMs() - before;
            worst = std::max(worst, spent);
            total += spent;
            ++frames;
        }
    }
    state.counters["frames_per_call"] = static_cast<double>(frames) / kCalls;
    state.counters["worst_cpu_ms"] = worst;
    state.counters["mean_cpu_ms"] = frames > 0 ? total / static_cast<double>(frames) : 0.0;
    state.counters["failed"] = failed;
    state.counters["connections"] = server.ConnectionsAccepted();
    state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_QueuedSmallGets(benchmark::State& state) {
    TestHttpServer server;
    server.Route("/small", ScriptedResponse::Text(R"({"productId":1,"couponCode":"C-1"})", 200,
                                                  "application/json"));
    RestRig rig(server.Url(""));
    const std::string url = server.Url("/small");
    RunChain(state, rig, server, [&](int, int& answered, int& failed) {
        Vantor::Rest::WebRequestBuilder builder;
        builder.Url(url);
        rig.manager->Queue()->Send(
            std::move(builder), [&answered](Platform::ResponseReceiver&) { ++answered; },
            [&failed](const Vantor::Rest::RestUtil::RestCallError&) { ++failed; });
    });
}

void BM_QueuedPictureDownloads(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TestHttpServer server;
    server.Route("/p.jpg", ScriptedResponse::Bytes(
                               TestSupport::TestPictures::QuadrantsJpeg(side, side), "image/jpeg"));
    RestRig rig(server.Url(""));
    const std::string url = server.Url("/p.jpg");
    RunChain(state, rig, server, [&](int, int& answered, int& failed) {
        RestManager::GetImage(
            url, [&answered](std::shared_ptr<Engine::Texture2D> t) { answered += t ? 1 : 0; },
            [&failed](const RestManager::RestCallError&) { ++failed; });
    });
}

} // namespace

BENCHMARK(BM_QueuedSmallGets)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QueuedPictureDownloads)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
