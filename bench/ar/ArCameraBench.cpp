// Cost of the camera AR session per camera frame, on 640 x 480 frames of a
// folder source showing a generated marker that drifts across the frame.
//   build/<dir>/bench/ar/ar_camera_bench [frames]
// Figures, per case: milliseconds per camera frame (median, 90th percentile,
// worst). Cases:
//   picture only   a poll with an empty database: the frame read (PNG decode)
//                  and copied into the camera picture; no recognition
//   recognition    a lockstep poll with the marker in the database: waits for
//                  the previous frame's recognition (tracking, a detection
//                  every 10th frame) and hands the next frame over
//   pose           MarkerPose::Solve alone, in microseconds

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ar/ArMarkerFrames.h"
#include "platform/ar/CameraArSession.h"
#include "platform/ar/MarkerPose.h"
#include "platform/camera/FrameFolderCameraSource.h"
#include "support/ScratchFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

void Print(const char* name, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
    };
    std::printf("%-16s median %8.3f  p90 %8.3f  worst %8.3f %s (%zu samples)\n", name, at(0.5),
                at(0.9), values.back(), unit, values.size());
}

// Polls a fresh session over every frame of the folder at 60 polls a second;
// milliseconds per camera frame (the two polls it spans).
std::vector<double> Run(const std::filesystem::path& folder, int frames, bool withMarker,
                        const cv::Mat& marker) {
    auto source = Platform::FrameFolderCameraSource::Open(folder.string());
    if (!source) {
        std::fprintf(stderr, "%s\n", source.ErrorText().c_str());
        std::exit(1);
    }
    double now = 0.0;
    Platform::CameraArSession::Options options;
    options.lockstep = true;
    Platform::CameraArSession session(
        source.ReleaseValue(), Platform::CameraIntrinsics::FromFieldOfView({640, 480}),
        [&now] { return now; }, nullptr, options);
    if (withMarker)
        session.AddImage("marker", *ArTest::AsTexture(marker), 0.2f);
    std::vector<double> costs;
    for (int poll = 0; poll < frames * 2; ++poll, now += 1.0 / 60.0) {
        const auto start = Clock::now();
        session.Poll();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (poll % 2 == 0)
            costs.push_back(ms);
        else
            costs.back() += ms;
    }
    return costs;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 150;
    TestSupport::ScratchFolder folder{"ar-bench"};
    const cv::Mat marker = ArTest::TexturedMarker();
    for (int k = 0; k < frames; ++k) {
        const float t = static_cast<float>(k) / 30.0f;
        const auto quad = ArTest::Frontal(
            {320.0f + 60.0f * std::sin(0.7f * t), 240.0f + 30.0f * std::cos(0.5f * t)}, 240.0f,
            marker.size());
        ArTest::WriteFrame(folder.Path(), k, ArTest::CameraFrame(marker, &quad));
    }
    Print("picture only", Run(folder.Path(), frames, false, marker), "ms");
    Print("recognition", Run(folder.Path(), frames, true, marker), "ms");

    const auto camera = Platform::CameraIntrinsics::FromFieldOfView({640, 480});
    const auto corners = ArTest::Frontal({350.0f, 250.0f}, 240.0f, marker.size());
    std::vector<double> solves;
    for (int i = 0; i < 2000; ++i) {
        const auto start = Clock::now();
        auto pose = Platform::MarkerPose::Solve(corners, 0.2f, 0.15f, camera);
        solves.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!pose)
            return 1;
    }
    Print("pose", solves, "us");
    return 0;
}
