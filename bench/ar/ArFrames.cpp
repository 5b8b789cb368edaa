// Makes the recognition benchmark's test set: camera-like 640 x 480 frames of
// the demo catalogue's markers warped into crops of background photographs,
// frames with no marker (background only, or a distractor marker kept out of
// every database), and a smooth sequence of one marker for the tracker.
//
//   ar_frames --out SET --demo SET/DIR --distractors SET/DIR --backgrounds LIST
//             [--count N] [--outside 50] [--frames 300] [--track-frames 300] [--seed 1]
//
// --demo and --distractors are folders of marker pictures (*.jpg) inside SET;
// databases take the demo markers first, then the first --count distractors
// by name (all by default), less the last --outside of those, which only ever
// appear as markers to be ignored.
// LIST names one background photograph a line. Writes SET/frames/*.jpg with
// SET/manifest.json, and SET/track/*.jpg with SET/track/manifest.json.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "FrameMaker.h"
#include "TestSet.h"
#include "ViewPose.h"

namespace fs = std::filesystem;
using namespace BenchAr;

namespace {

// Largest tilt, in degrees, drawn for a marker in the shuffled frames. The tracking sequence does
// not use it: TrackPose sets its own tilt, between 10 and 50.
constexpr double kMaxTilt = 60.0;
// The marker's share of the frame area is first drawn between these two bounds. RandomCorners
// shrinks a pose that does not fit, so the area written to the manifest can end up below 1/8.
constexpr double kMinArea = 1.0 / 8.0;
constexpr double kMaxArea = 1.0 / 2.0;
constexpr double kTrackRate = 30.0; // frames per second of the tracking sequence

struct Options {
    fs::path out;
    fs::path demo;
    fs::path distractors;
    fs::path backgrounds;
    // Negative means take all distractors. Count refuses negative input, so only this default has
    // that meaning; 0 on the command line takes none.
    int count{-1};
    int outside{50};
    int frames{300};
    int trackFrames{300};
    std::uint32_t seed{1};
};

[[noreturn]] void Usage(const char* why) {
    std::fprintf(
        stderr,
        "ar_frames: %s\nusage: ar_frames --out SET --demo DIR --distractors DIR "
        "--backgrounds LIST [--count N] [--outside N] [--frames N] [--track-frames N] [--seed N]\n",
        why);
    std::exit(2);
}

// Strict parse of a whole decimal number. Text without digits leaves end at text, and "12x" leaves
// it at the x, so both are refused. A number too large for long comes back from strtol as its
// extreme value, which the range check then rejects. Does not return on bad input, since Usage
// exits with status 2.
int Count(const char* text, int low, int high) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) {
        Usage("a count is out of range");
    }
    return static_cast<int>(value);
}

Options Parse(int argc, char** argv) {
    Options o;
    // Options come strictly in pairs: each pass takes a name and, through ++i, its value. There
    // are no bare switches, and a repeated option overwrites the earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage(("no value after " + arg).c_str());
        }
        const char* value = argv[++i];
        if (arg == "--out") {
            o.out = value;
        } else if (arg == "--demo") {
            o.demo = value;
        } else if (arg == "--distractors") {
            o.distractors = value;
        } else if (arg == "--backgrounds") {
            o.backgrounds = value;
        } else if (arg == "--count") {
            o.count = Count(value, 0, 10000000);
        } else if (arg == "--outside") {
            o.outside = Count(value, 0, 100000);
        } else if (arg == "--frames") {
            o.frames = Count(value, 0, 1000000);
        } else if (arg == "--track-frames") {
            o.trackFrames = Count(value, 0, 1000000);
        } else if (arg == "--seed") {
            o.seed = static_cast<std::uint32_t>(Count(value, 0, 1 << 30));
        } else {
            Usage(("unknown option " + arg).c_str());
        }
    }
    // A missing --distractors is accepted: Markers returns an empty list for an empty folder, and
    // the set then has no distractor frames.
    if (o.out.empty() || o.demo.empty() || o.backgrounds.empty()) {
        Usage("--out, --demo and --backgrounds are needed");
    }
    return o;
}

// Marker pictures of a folder inside the set, by name, as relative paths.
std::vector<MarkerEntry> Markers(const fs::path& folder, const fs::path& set) {
    std::vector<MarkerEntry> out;
    if (folder.empty()) {
        return out;
    }
    std::error_code error;
    // The manifest holds marker paths relative to the set, so a folder whose relative path starts
    // with ".." is refused.
    const fs::path relative = fs::relative(folder, set, error);
    if (error || relative.empty() || *relative.begin() == "..") {
        std::fprintf(stderr, "ar_frames: %s is not inside %s\n", folder.c_str(), set.c_str());
        std::exit(1);
    }
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".jpg") {
            out.push_back({entry.path().stem().string(),
                           (relative / entry.path().filename()).generic_string()});
        }
    }
    if (error) {
        std::fprintf(stderr, "ar_frames: cannot list %s\n", folder.c_str());
        std::exit(1);
    }
    // Directory order is unspecified. Sorting by name fixes which distractors --count and
    // --outside select, and which marker a random index picks, so the same input gives the same
    // set.
    std::sort(out.begin(), out.end(),
              [](const MarkerEntry& a, const MarkerEntry& b) { return a.name < b.name; });
    return out;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "ar_frames: cannot read %s\n", file.c_str());
        std::exit(1);
    }
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            out.push_back(line);
        }
    }
    return out;
}

cv::Mat Picture(const TestSet& set, const MarkerEntry& marker) {
    cv::Mat picture = cv::imread(set.Path(marker.file).string(), cv::IMREAD_COLOR);
    if (picture.empty()) {
        std::fprintf(stderr, "ar_frames: cannot read the marker %s\n", marker.file.c_str());
        std::exit(1);
    }
    return picture;
}

// Expects the target folder to exist, as imwrite does not create one; main and MakeTrack make
// theirs before the first call.
void Save(const fs::path& file, const cv::Mat& frame) {
    if (!cv::imwrite(file.string(), frame, {cv::IMWRITE_JPEG_QUALITY, 92})) {
        std::fprintf(stderr, "ar_frames: cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

// Each frame draws from its own generator, so frame i is the same whatever
// the number of frames asked for.
cv::RNG FrameRng(std::uint32_t seed, std::uint64_t salt, int index) {
    // Seed, salt and index occupy separate bits: the seed starts at bit 32, the salt at bit 24,
    // and index + 1 stays below 2^24 because the frame counts are capped at 1000000. Seed 1, salt
    // 1, index 0 gives 0x101000001. Salt 1 is for the shuffled frames, 2 for the choice of the
    // track's background and 3 for the noise of its frames; a new use needs a salt of its own.
    return cv::RNG((static_cast<std::uint64_t>(seed) << 32) ^ (salt << 24) ^
                   static_cast<std::uint64_t>(index + 1));
}

// Makes one shuffled frame and the truth about it. demo must line up with the start of
// set.database, and outside with set.outside, because one index picks both the picture and its
// name. The order of the random draws is part of the result: adding or moving one changes every
// later draw in the frame.
FrameTruth MakeFrame(const FrameMaker& maker, const std::vector<cv::Mat>& demo,
                     const std::vector<cv::Mat>& outside, const TestSet& set, int index,
                     cv::Mat& frame) {
    cv::RNG rng = FrameRng(set.seed, 1, index);
    FrameTruth truth;
    char name[32];
    std::snprintf(name, sizeof name, "frames/%05d.jpg", index);
    truth.file = name;
    frame = maker.Background(rng);
    const double kind = rng.uniform(0.0, 1.0);
    const cv::Mat* picture = nullptr;
    // About 60% of frames get a demo marker and 20% a distractor, and the rest stay background
    // only. With no outside markers, the distractor share becomes background too. A kind of 0.7
    // picks a distractor, 0.9 picks nothing. Kept distractors are in the database but are never
    // shown, as only demo pictures are drawn here.
    if (kind < 0.6 && !demo.empty()) {
        const int m = rng.uniform(0, static_cast<int>(demo.size()));
        picture = &demo[static_cast<std::size_t>(m)];
        truth.marker = set.database[static_cast<std::size_t>(m)].name;
    } else if (kind < 0.8 && !outside.empty()) {
        const int m = rng.uniform(0, static_cast<int>(outside.size()));
        picture = &outside[static_cast<std::size_t>(m)];
        truth.distractor = set.outside[static_cast<std::size_t>(m)].name;
    }
    FrameEffects effects;
    // This noise is used only when no marker is placed; otherwise RandomEffects replaces the whole
    // struct.
    effects.noise = rng.uniform(1.0, 6.0);
    if (picture != nullptr) {
        ViewPose pose;
        auto corners =
            maker.RandomCorners(rng, picture->size(), kMaxTilt, kMinArea, kMaxArea, &pose);
        if (corners) {
            effects = FrameMaker::RandomEffects(rng, *corners);
            FrameMaker::Place(frame, *picture, *corners, effects);
            truth.corners = corners;
            truth.tilt = pose.tilt;
            truth.area = ViewPose::Area(*corners) / frame.size().area();
        } else {
            // No pose fitted, so nothing was drawn. The names must go, or the manifest would claim
            // a marker that is not in the picture; main then counts the frame as background.
            truth.marker.clear();
            truth.distractor.clear();
        }
    }
    FrameMaker::Finish(frame, effects, rng);
    return truth;
}

// The marker moves, turns and tilts smoothly, as in a hand, over a still background.
ViewPose TrackPose(double t) {
    // t is in seconds. Tilt swings between 10 and 50 degrees, roll between -20 and 20, area
    // between 0.143 and 0.297, and the centre over 0.1 to 0.9 across and 0.15 to 0.85 down. The
    // tilt axis turns once in 10 s. The periods differ, so the pose as a whole does not repeat
    // within the default 300 frames, which last 10 s.
    ViewPose pose;
    pose.tilt = 30.0 + 20.0 * std::sin(2 * CV_PI * t / 7.0);
    pose.tiltAxis = 36.0 * t;
    pose.roll = 20.0 * std::sin(2 * CV_PI * t / 9.0);
    pose.area = 0.22 * (1.0 + 0.35 * std::sin(2 * CV_PI * t / 6.0));
    pose.x = 0.5 + 0.4 * std::sin(2 * CV_PI * t / 8.0);
    pose.y = 0.5 + 0.35 * std::sin(2 * CV_PI * t / 5.0);
    return pose;
}

// Writes the sequence with a manifest of its own, whose file names are relative to the track
// folder. marker must be the picture of set.database.front(), since that is the name recorded for
// each frame that shows it.
void MakeTrack(const FrameMaker& maker, const TestSet& set, const cv::Mat& marker, int count) {
    TestSet track;
    track.seed = set.seed;
    track.frameSize = set.frameSize;
    const fs::path folder = set.folder / "track";
    fs::create_directories(folder);
    cv::RNG pick = FrameRng(set.seed, 2, 0);
    const int photo = pick.uniform(0, maker.Photos());
    const double bx = pick.uniform(0.0, 1.0);
    const double by = pick.uniform(0.0, 1.0);
    // Photograph and crop are chosen once, so between frames only the marker and the noise change.
    const cv::Mat background = maker.Background(photo, bx, by, 0.6);
    FrameEffects effects;
    effects.blur = 0.8;
    effects.noise = 2.5;
    for (int i = 0; i < count; ++i) {
        cv::RNG rng = FrameRng(set.seed, 3, i);
        ViewPose pose = TrackPose(i / kTrackRate);
        std::optional<std::array<cv::Point2f, 4>> corners;
        // Shrinks the marker by a tenth at a time until it fits. If it still does not fit once the
        // area is 0.02 or less, corners stays empty and the frame is saved as background with no
        // marker in its truth.
        while (!(corners = pose.Corners(marker.size(), maker.FrameSize())) && pose.area > 0.02) {
            pose.area *= 0.9;
        }
        // Place and Finish write into the frame they are given. Without the clone each marker and
        // its noise would pile up in the shared background.
        cv::Mat frame = background.clone();
        FrameTruth truth;
        char name[32];
        std::snprintf(name, sizeof name, "%05d.jpg", i);
        truth.file = name;
        if (corners) {
            FrameMaker::Place(frame, marker, *corners, effects);
            truth.marker = set.database.front().name;
            truth.corners = corners;
            truth.tilt = pose.tilt;
            truth.area = ViewPose::Area(*corners) / frame.size().area();
        }
        FrameMaker::Finish(frame, effects, rng);
        Save(folder / truth.file, frame);
        track.frames.push_back(truth);
    }
    if (auto written = track.Write(folder / "manifest.json"); !written) {
        std::fprintf(stderr, "ar_frames: %s\n", written.ErrorText().c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    TestSet set;
    set.folder = options.out;
    set.seed = options.seed;
    std::vector<MarkerEntry> distractors = Markers(options.distractors, options.out);
    if (options.count >= 0) {
        // Checked before the resize below, which would otherwise grow the list with blank entries.
        if (static_cast<std::size_t>(options.count) > distractors.size()) {
            std::fprintf(stderr, "ar_frames: %s holds %zu markers, not %d\n",
                         options.distractors.c_str(), distractors.size(), options.count);
            return 1;
        }
        distractors.resize(static_cast<std::size_t>(options.count));
    }
    // Splits the sorted distractors: the first kept go into the database, the rest are outside it.
    // With 200 distractors and --outside 50, kept is 150. With only 30, the min limits the
    // subtraction to 30, so kept is 0 instead of wrapping around, and all 30 are outside.
    const std::size_t kept =
        distractors.size() -
        std::min<std::size_t>(distractors.size(), static_cast<std::size_t>(options.outside));
    set.database = Markers(options.demo, options.out);
    const std::size_t demoCount = set.database.size();
    if (demoCount == 0) {
        std::fprintf(stderr, "ar_frames: no marker pictures in %s\n", options.demo.c_str());
        return 1;
    }
    // The demo markers must stay in front: MakeFrame indexes the database with demo picture
    // indices, and MakeTrack takes its first entry.
    set.database.insert(set.database.end(), distractors.begin(),
                        distractors.begin() + static_cast<std::ptrdiff_t>(kept));
    set.outside.assign(distractors.begin() + static_cast<std::ptrdiff_t>(kept), distractors.end());

    std::vector<std::string> problems;
    for (const std::string& line : Lines(options.backgrounds)) {
        // Relative lines are resolved against the working directory, not the folder of the list.
        set.backgrounds.push_back(fs::absolute(line).string());
    }
    FrameMaker maker(FrameMaker::LoadPhotos(set.backgrounds, problems), set.frameSize);
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "ar_frames: left out %s\n", problem.c_str());
    }
    // Background needs at least one photograph to choose from, so stop before the first frame.
    if (maker.Photos() == 0) {
        std::fprintf(stderr, "ar_frames: no background photograph could be read\n");
        return 1;
    }

    std::vector<cv::Mat> demo;
    for (std::size_t i = 0; i < demoCount; ++i) {
        demo.push_back(Picture(set, set.database[i]));
    }
    std::vector<cv::Mat> outside;
    for (const MarkerEntry& m : set.outside) {
        outside.push_back(Picture(set, m));
    }

    fs::create_directories(options.out / "frames");
    std::map<std::string, int> shown;
    for (int i = 0; i < options.frames; ++i) {
        cv::Mat frame;
        FrameTruth truth = MakeFrame(maker, demo, outside, set, i, frame);
        Save(set.Path(truth.file), frame);
        // Counted from the finished truth, after MakeFrame may have cleared the names, and before
        // the move below empties it.
        ++shown[!truth.marker.empty()       ? "marker"
                : !truth.distractor.empty() ? "distractor"
                                            : "background"];
        set.frames.push_back(std::move(truth));
    }
    if (auto written = set.Write(options.out / "manifest.json"); !written) {
        std::fprintf(stderr, "ar_frames: %s\n", written.ErrorText().c_str());
        return 1;
    }
    if (options.trackFrames > 0) {
        MakeTrack(maker, set, demo.front(), options.trackFrames);
    }
    // A kind that never occurred is missing from shown; operator[] adds it with 0, so the summary
    // still prints a number.
    std::printf("ar_frames: %d frames (%d with a database marker, %d with a distractor, %d "
                "background only), %d tracking frames, %zu database markers, %zu outside, "
                "%d photographs, in %s\n",
                options.frames, shown["marker"], shown["distractor"], shown["background"],
                options.trackFrames, set.database.size(), set.outside.size(), maker.Photos(),
                options.out.c_str());
    return 0;
}
