/*
 * Times video work on a short clip that the ffmpeg program generates on first use: decoding,
 * decoding with conversion to RGBA, opening, and whole runtime frames with a player running. The
 * benchmarks share that one clip through BenchVideo, whose empty path means that it could not be
 * made. Those that use a decoder get it from OpenOrSkip, which marks the benchmark as skipped and
 * returns null on failure. The player benchmark checks the path itself, because it hands the
 * player a url instead of a decoder.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/video/RenderTexture.h"
#include "platform/engine/video/VideoPlayer.h"
#include "platform/media/VideoDecoder.h"

using namespace Engine;

namespace {

constexpr int kSide = 480;
constexpr int kFps = 25;
// At 25 frames a second this makes a clip of 100 frames.
constexpr int kSeconds = 4;
constexpr int kTarget = 1024; // the presentation's render target

// A moving test picture (gradients, a ball, a counter), so frames differ as
// in a real clip; made once, removed at exit.
class BenchVideo {
public:
    // The local static builds the clip on the first call and keeps it until the program exits, so
    // later callers get the same file.
    static const std::filesystem::path& Path() {
        static const BenchVideo video;
        return video.m_File;
    }

    ~BenchVideo() {
        // The overload with an error code reports a failed removal without throwing, which would
        // end the program if it happened in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

private:
    BenchVideo() {
        // The process id in the folder name keeps two runs at the same time from sharing or
        // deleting each other's clip.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("brindle-video-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        m_File = m_Folder / "clip.mp4";
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(kSide) + "x" +
            std::to_string(kSide) + ":rate=" + std::to_string(kFps) + " -t " +
            std::to_string(kSeconds) + " -c:v libx264 -pix_fmt yuv420p -crf 23 -g 50 " +
            m_File.string() + " >/dev/null 2>&1";
        // A non-zero result, also when the program is not installed, clears the path; callers test
        // for that before opening anything.
        if (std::system(command.c_str()) != 0)
            m_File.clear();
    }

    std::filesystem::path m_Folder;
    std::filesystem::path m_File;
};

std::unique_ptr<Platform::VideoDecoder> OpenOrSkip(benchmark::State& state) {
    if (BenchVideo::Path().empty()) {
        state.SkipWithError("the ffmpeg program (with libx264) is needed to make the video");
        return nullptr;
    }
    auto opened = Platform::VideoDecoder::Open(BenchVideo::Path());
    if (!opened) {
        state.SkipWithError(opened.ErrorText().c_str());
        return nullptr;
    }
    return opened.ReleaseValue();
}

// One frame decoded (and, with a size, converted to RGBA at that size);
// reopened at the end of the clip outside the timing.
void Decode(benchmark::State& state, int convertSide) {
    auto decoder = OpenOrSkip(state);
    if (!decoder)
        return;
    // A side of 0 means decoding only, but the picture is still made as 1 x 1, so it has valid
    // dimensions.
    RgbaImage picture(std::max(convertSide, 1), std::max(convertSide, 1));
    for (auto _ : state) {
        auto next = decoder->NextFrameTime();
        // A failed read and the end of the clip are handled alike, by opening the clip again. This
        // pass decodes nothing yet still counts as an iteration.
        if (!next || !next.Value()) {
            state.PauseTiming();
            decoder = OpenOrSkip(state);
            state.ResumeTiming();
            if (!decoder)
                return;
            continue;
        }
        decoder->TakeNext();
        if (convertSide > 0)
            decoder->ConvertCurrent(picture.pixels, convertSide, convertSide);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}

void BM_DecodeFrame(benchmark::State& state) {
    Decode(state, 0);
}
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMillisecond);

void BM_DecodeAndConvertFrame(benchmark::State& state) {
    Decode(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DecodeAndConvertFrame)->Arg(kSide)->Arg(kTarget)->Unit(benchmark::kMillisecond);

void BM_OpenVideo(benchmark::State& state) {
    // The returned decoder is a temporary that is destroyed within the same pass, so the time
    // covers closing as well as opening.
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenOrSkip(state));
}
BENCHMARK(BM_OpenVideo)->Unit(benchmark::kMillisecond);

// A headless runtime frame at 60 frames a second while the clip plays into
// the presentation's 1024 x 1024 target (25 of 60 frames decode one).
void BM_PlayingRuntimeFrame(benchmark::State& state) {
    if (BenchVideo::Path().empty()) {
        state.SkipWithError("the ffmpeg program (with libx264) is needed to make the video");
        return;
    }
    Runtime runtime;
    runtime.SetHeadless(true);
    runtime.GetLog().ClearSinks();
    auto* player = runtime.CreateGameObject("Video").AddComponent<VideoPlayer>();
    player->url = BenchVideo::Path().string();
    // Looping keeps the clip going however many frames the benchmark library decides to run.
    player->isLooping = true;
    player->SetTargetTexture(std::make_shared<RenderTexture>(kTarget, kTarget, 16));
    if (!player->Play()) {
        state.SkipWithError("the video does not play");
        return;
    }
    for (auto _ : state)
        runtime.Step();
    state.counters["video_frames"] = static_cast<double>(player->Frame());
}
BENCHMARK(BM_PlayingRuntimeFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
