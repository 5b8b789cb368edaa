// Marker recognition and tracking figures over a test set made by
// bench/ar/make-set.sh (or a folder of real frames with a manifest).
//
//   ar_bench --set SET [--sizes 10,100,1000,10000] [--frames N] [--real DIR]
//            [--track DIR] [--track-frames N] [--max-error PX] [--quick] [--verbose]
//
// For each database size (the set's first N markers: the demo markers, then
// distractors), the recogniser is built from the pictures (time and heap
// held), then every frame is searched on this one thread:
//   recall     frames showing a database marker where it was found with every
//              corner within --max-error pixels (default 10) of the truth,
//              also by tilt and by the marker's share of the frame;
//   misplaced  the right marker, a corner farther off than that;
//   false      frames with a report of a wrong marker, or of any marker on a
//              frame whose marker is not in the database (no marker, a
//              distractor kept out of every database, or a demo marker past
//              a small database's end);
//   time       milliseconds of Detect per frame: median, 90th percentile, worst.
// Then the cost growth from the smallest to the largest size, and the tracker
// on a smooth sequence (SET/track or --track): frames per second of Track,
// how many frames it kept the marker, its corner error, and re-detections.
// --quick is --sizes 10,100 --frames 100 --track-frames 100; --verbose adds
// a line for each frame that was missed, misplaced or falsely recognised.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "RecognitionScore.h"
#include "TestSet.h"
#include "platform/vision/MarkerRecognizer.h"
#include "platform/vision/MarkerTracker.h"

namespace fs = std::filesystem;
using namespace BenchAr;
using Platform::Vision::MarkerDetection;
using Platform::Vision::MarkerRecognizer;
using Platform::Vision::MarkerTracker;
using Clock = std::chrono::steady_clock;

namespace {

// Filled by Parse and constant afterwards. The sizes stand in ascending order, which the growth
// line in main relies on to take the first and last results as smallest and largest.
struct Options {
    fs::path set;
    fs::path real;
    fs::path track;
    std::vector<int> sizes{10, 100, 1000, 10000};
    int frames{0};      // 0: all
    int trackFrames{0}; // 0: all
    double maxError{10.0};
    bool verbose{false};
};

// Ends the program with status 2, apart from the 1 given for a set that cannot be read. Being
// noreturn, it lets Number and Parse call it in a failing branch and carry on below as if the
// value were good.
[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr,
                 "ar_bench: %s\nusage: ar_bench --set SET [--sizes 10,100,1000,10000] "
                 "[--frames N] [--real DIR] [--track DIR] [--track-frames N] [--max-error PX] "
                 "[--quick] [--verbose]\n",
                 why.c_str());
    std::exit(2);
}

// Reads a whole decimal number within low and high, both included, or ends in Usage. A number too
// big for long is clamped by strtol to the type's limit and so falls outside the range as well.
long Number(const std::string& text, long low, long high) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The empty text needs its own test: strtol leaves end at the terminator and returns 0, which
    // would pass as a valid 0 for --frames. The test on *end refuses trailing characters, as in
    // "12x".
    if (text.empty() || *end != '\0' || value < low || value > high) {
        Usage("\"" + text + "\" is not a number from " + std::to_string(low) + " to " +
              std::to_string(high));
    }
    return value;
}

// Options are applied from left to right and a later one overwrites an earlier one: "--quick
// --frames 20" runs 20 frames, while "--frames 20 --quick" runs 100.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (arg == "--quick") {
            o.sizes = {10, 100};
            o.frames = 100;
            o.trackFrames = 100;
            continue;
        }
        // The two flags that stand alone have been dealt with above, so whatever gets here must
        // have a value after it. An unknown option in last place is therefore reported as lacking
        // its value.
        if (i + 1 >= argc) {
            Usage("no value after " + arg);
        }
        const std::string value = argv[++i];
        if (arg == "--set") {
            o.set = value;
        } else if (arg == "--real") {
            o.real = value;
        } else if (arg == "--track") {
            o.track = value;
        } else if (arg == "--frames") {
            // The upper bound of ten million keeps the cast from long to int lossless; the same
            // holds for the other counts.
            o.frames = static_cast<int>(Number(value, 0, 10000000));
        } else if (arg == "--track-frames") {
            o.trackFrames = static_cast<int>(Number(value, 0, 10000000));
        } else if (arg == "--max-error") {
            o.maxError = static_cast<double>(Number(value, 1, 1000));
        } else if (arg == "--sizes") {
            // The default sizes are dropped first, so the list replaces them rather than adding to
            // them. An empty item, as in "10,,100", is refused by Number.
            o.sizes.clear();
            std::stringstream list(value);
            for (std::string item; std::getline(list, item, ',');) {
                o.sizes.push_back(static_cast<int>(Number(item, 1, 10000000)));
            }
            // Sorted so that main can compare the first and last figures as the smallest and
            // largest database, whatever order was typed.
            std::sort(o.sizes.begin(), o.sizes.end());
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (o.set.empty()) {
        Usage("--set is needed");
    }
    // Settled after the loop because --set may come later on the command line than the other
    // options.
    if (o.track.empty()) {
        o.track = o.set / "track";
    }
    return o;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Bytes the heap holds for the program now.
double HeapBytes() {
    // uordblks counts the bytes in use inside malloc's arenas and hblkhd those in blocks mapped on
    // their own, where large buffers go; either alone would leave out part of what is held.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Reads the manifest in the folder or ends the program with status 1, so callers can use the
// result without a check.
TestSet ReadSet(const fs::path& folder) {
    auto set = TestSet::Read(folder / "manifest.json");
    if (!set) {
        std::fprintf(stderr, "ar_bench: %s\n", set.ErrorText().c_str());
        std::exit(1);
    }
    return set.ReleaseValue();
}

// A decoded picture kept together with what it is known to show. All frames are decoded before any
// timing, so file reading never enters the figures.
struct Frame {
    FrameTruth truth;
    cv::Mat grey;
};

// The frames, decoded to grey as the AR session hands them to the recogniser.
std::vector<Frame> LoadFrames(const TestSet& set, int limit) {
    std::vector<Frame> frames;
    for (const FrameTruth& truth : set.frames) {
        // The limit counts frames that were decoded, not manifest entries: with a limit of 100 and
        // two unreadable files among them, the first 102 entries are used. Zero or less means no
        // limit.
        if (limit > 0 && static_cast<int>(frames.size()) >= limit) {
            break;
        }
        cv::Mat grey = cv::imread(set.Path(truth.file).string(), cv::IMREAD_GRAYSCALE);
        if (grey.empty()) {
            std::fprintf(stderr, "ar_bench: cannot read the frame %s; left out\n",
                         truth.file.c_str());
            continue;
        }
        frames.push_back({truth, grey});
    }
    return frames;
}

// Keeps just the name and corners of each detection, which is what RecognitionScore compares with
// the truth.
std::vector<FoundMarker> Found(const std::vector<MarkerDetection>& detections) {
    std::vector<FoundMarker> found;
    for (const MarkerDetection& d : detections) {
        found.push_back({d.name, d.corners});
    }
    return found;
}

// A recogniser with the cost of building it. The names are those the recogniser accepted, and
// RunSize uses them to decide whether a frame's marker could have been found at all.
struct Database {
    std::unique_ptr<MarkerRecognizer> recognizer;
    std::unordered_set<std::string> names;
    double addMs{0};
    double prepareMs{0};
    double decodeMs{0};
    double heapBytes{0};
    int refused{0};
};

// Builds a database from the first size markers of the set. The size must not exceed the set's
// marker count, as the index is not checked here: main skips larger sizes and RunTracking takes
// the smaller of the two.
Database Build(const TestSet& set, int size) {
    Database db;
    // Taken before the recogniser is created, so that its own allocations are part of the
    // difference at the end.
    const double heapBefore = HeapBytes();
    db.recognizer = std::make_unique<MarkerRecognizer>();
    for (int i = 0; i < size; ++i) {
        const MarkerEntry& marker = set.database[static_cast<std::size_t>(i)];
        const Clock::time_point read = Clock::now();
        const cv::Mat picture = cv::imread(set.Path(marker.file).string(), cv::IMREAD_COLOR);
        // This one reading ends the decoding time and starts the adding time, which keeps the cost
        // of reading picture files out of the build figure.
        const Clock::time_point add = Clock::now();
        std::string why;
        const int index = picture.empty() ? -1 : db.recognizer->Add(marker.name, picture, &why);
        db.addMs += Milliseconds(Clock::now() - add);
        db.decodeMs += Milliseconds(add - read);
        // A refused marker is counted and its name left out, so frames showing it are scored as
        // having no database marker instead of as misses. The build goes on with the next marker.
        if (index < 0) {
            ++db.refused;
            std::fprintf(stderr, "ar_bench: marker %s not added: %s\n", marker.name.c_str(),
                         picture.empty() ? "cannot read its picture" : why.c_str());
            continue;
        }
        db.names.insert(marker.name);
    }
    // The index is prepared once, after the last marker is in, and timed apart from the adding.
    const Clock::time_point prepare = Clock::now();
    db.recognizer->Prepare();
    db.prepareMs = Milliseconds(Clock::now() - prepare);
    malloc_trim(0);
    // The frames loaded earlier cancel out in this difference. It is read once the loop's last
    // picture has been released, but takes in the small set of names.
    db.heapBytes = HeapBytes() - heapBefore;
    return db;
}

struct SizeFigures {
    int size{0};
    double median{0};
    double p90{0};
};

// Formats a count with its percentage, so 3 of 4 gives "3/4 (75.0%)". A whole of zero gives 0.0%
// instead of a division by zero, which happens when no frame falls into a band.
std::string Share(int part, int whole) {
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d (%.1f%%)", part, whole,
                  whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

// Prints nothing for a frame that went right: its marker recalled with no wrong report beside it,
// or no database marker to find and none reported.
void Explain(const Frame& frame, const RecognitionScore::Outcome& outcome,
             const std::vector<MarkerDetection>& detections) {
    if (outcome.recalled && outcome.wrong == 0) {
        return;
    }
    if (!outcome.positive && outcome.wrong == 0) {
        return;
    }
    // Each entry starts with a space, which is why the format below has none between "reported"
    // and its argument.
    std::string reported;
    for (const MarkerDetection& d : detections) {
        reported += " " + d.name + " (" + std::to_string(d.inliers) + " inliers) at";
        for (const cv::Point2f& p : d.corners) {
            char corner[40];
            std::snprintf(corner, sizeof corner, " %.0f,%.0f", p.x, p.y);
            reported += corner;
        }
    }
    const std::string shown = !frame.truth.marker.empty()       ? frame.truth.marker
                              : !frame.truth.distractor.empty() ? frame.truth.distractor
                                                                : "nothing";
    // One word is chosen where several could apply: misplaced comes before missed, and missed
    // before false. A frame whose marker was missed while another was reported reads "missed",
    // with the wrong name in the reported list. The text made by to_string lives until printf
    // returns, so passing its c_str is valid.
    std::printf("    %s shows %s (tilt %.0f, area %.2f): %s; reported%s\n",
                frame.truth.file.c_str(), shown.c_str(), frame.truth.tilt, frame.truth.area,
                outcome.misplaced ? ("misplaced by " + std::to_string(outcome.cornerError)).c_str()
                : outcome.positive && !outcome.recalled ? "missed"
                                                        : "false",
                reported.empty() ? " nothing" : reported.c_str());
}

// Builds a fresh database, searches every frame with it and prints the figures. The database is
// destroyed on return, so the next size starts its heap count without it.
SizeFigures RunSize(const TestSet& set, const std::vector<Frame>& frames, int size, double maxError,
                    bool verbose) {
    Database db = Build(set, size);
    std::printf("\ndatabase of %d markers (%d refused)\n", size - db.refused, db.refused);
    std::printf("  build        %.0f ms adding (%.1f ms a marker) + %.0f ms preparing the index; "
                "%.0f ms decoding the pictures, not counted\n",
                db.addMs, db.addMs / size, db.prepareMs, db.decodeMs);
    std::printf("  memory       %.1f MB of heap held (%.1f KB a marker)\n", db.heapBytes / 1e6,
                db.heapBytes / 1e3 / size);
    RecognitionScore score(maxError);
    for (const Frame& frame : frames) {
        // The clock covers Detect alone; converting the detections, scoring and the verbose output
        // come after it has stopped.
        const Clock::time_point start = Clock::now();
        const std::vector<MarkerDetection> detections = db.recognizer->Detect(frame.grey);
        const double ms = Milliseconds(Clock::now() - start);
        // Whether a frame counts as positive depends on this database, not on the frame alone: one
        // showing the set's 11th marker is a negative at size 10 and a positive at size 100,
        // provided the marker was accepted.
        const auto outcome =
            score.Add(frame.truth, db.names.count(frame.truth.marker) > 0, Found(detections), ms);
        if (verbose) {
            Explain(frame, outcome, detections);
        }
    }
    std::printf("  recall       %s within %.0f px; %d misplaced; corner error median %.1f px, "
                "worst %.1f px\n",
                Share(score.Recalled(), score.Positives()).c_str(), maxError, score.Misplaced(),
                RecognitionScore::Percentile(score.CornerErrors(), 50),
                RecognitionScore::Percentile(score.CornerErrors(), 100));
    const auto& tilt = score.ByTilt();
    const auto& area = score.ByArea();
    // Real frames come without their tilt and share.
    if (tilt[0].frames + tilt[1].frames + tilt[2].frames > 0) {
        std::printf("  by tilt      0-20: %s  20-40: %s  40-60: %s\n",
                    Share(tilt[0].recalled, tilt[0].frames).c_str(),
                    Share(tilt[1].recalled, tilt[1].frames).c_str(),
                    Share(tilt[2].recalled, tilt[2].frames).c_str());
        std::printf("  by area      <1/5: %s  1/5-1/3: %s  >1/3: %s\n",
                    Share(area[0].recalled, area[0].frames).c_str(),
                    Share(area[1].recalled, area[1].frames).c_str(),
                    Share(area[2].recalled, area[2].frames).c_str());
    }
    std::printf("  false        %d frames of %d (%d reports); %d of the %d frames without a "
                "database marker\n",
                score.FalseFrames(), score.Frames(), score.FalseReports(), score.FalseOnNegatives(),
                score.Negatives());
    SizeFigures figures{size, RecognitionScore::Percentile(score.Times(), 50),
                        RecognitionScore::Percentile(score.Times(), 90)};
    std::printf("  time         %.1f ms median, %.1f ms 90th percentile, %.1f ms worst a frame\n",
                figures.median, figures.p90, RecognitionScore::Percentile(score.Times(), 100));
    return figures;
}

// Searches the frame for the marker it is known to show and passes over other reports, so a false
// recognition cannot start the tracker on the wrong marker.
std::optional<MarkerDetection> Find(const MarkerRecognizer& recognizer, const Frame& frame) {
    for (MarkerDetection& d : recognizer.Detect(frame.grey)) {
        if (d.name == frame.truth.marker) {
            return d;
        }
    }
    return std::nullopt;
}

// Runs detection until the marker is found, then tracking until it is lost, over and over. Say ten
// frames give two without a find, a find, three tracked, one lost, a find and two tracked, with
// the tracker inactive after the loss: 4 detections, 1 loss, and 5 kept of the 7 frames after the
// first find.
void RunTracking(const TestSet& set, const fs::path& folder, int limit, double maxError) {
    // A set without a sequence is no error: the recognition figures stand and the run still ends
    // with status 0. Without this test ReadSet would end the program.
    if (!fs::exists(folder / "manifest.json")) {
        std::printf("\ntracking: no sequence in %s\n", folder.c_str());
        return;
    }
    const std::vector<Frame> frames = LoadFrames(ReadSet(folder), limit);
    // Ten markers at most are enough here, since the database serves only to start the tracker.
    // The sequence has to show one of these first markers, or tracking never begins.
    Database db = Build(set, std::min<int>(10, static_cast<int>(set.database.size())));
    MarkerTracker tracker;
    double trackMs = 0;
    int tracked = 0;
    int lost = 0;
    int detections = 0;
    int following = 0; // frames after the first start, re-detections included
    int drifted = 0;
    bool started = false;
    std::vector<double> errors;
    for (const Frame& frame : frames) {
        // Counted before started can change, so the frame of the first detection is left out,
        // while later frames spent searching again count against the share kept.
        following += started ? 1 : 0;
        if (!tracker.Active()) {
            ++detections;
            if (const auto found = Find(*db.recognizer, frame)) {
                // The tracker starts from the very frame the detection was made in, so that
                // corners and picture belong together. This frame counts as neither tracked nor
                // lost.
                tracker.Start(frame.grey, *found);
                started = true;
            }
            continue;
        }
        const Clock::time_point start = Clock::now();
        const std::optional<MarkerDetection> result = tracker.Track(frame.grey);
        trackMs += Milliseconds(Clock::now() - start);
        // The frame that loses the marker is not searched again; a new detection can come with the
        // next frame at the earliest.
        if (!result) {
            ++lost;
            continue;
        }
        ++tracked;
        // A sequence may lack true corners for a frame; it then counts as tracked but adds nothing
        // to the error figures.
        if (frame.truth.corners) {
            const double error =
                RecognitionScore::CornerError(result->corners, *frame.truth.corners);
            errors.push_back(error);
            // A drifted frame still counts as kept, so the share kept has to be read together with
            // this number.
            drifted += error > maxError ? 1 : 0;
        }
    }
    // Each timed call of Track ended as either tracked or lost, so the sum is the right divisor
    // for trackMs: 300 calls in 1500 ms give 200 frames a second and 5.00 ms a frame. Detection
    // time is in neither figure.
    const int calls = tracked + lost;
    std::printf("\ntracking over %zu frames of %s\n", frames.size(), folder.c_str());
    std::printf("  rate         %.0f frames a second of Track (%.2f ms a frame)\n",
                trackMs > 0 ? 1000.0 * calls / trackMs : 0.0, calls > 0 ? trackMs / calls : 0.0);
    std::printf("  kept         %s of the frames after the first detection; lost %d times, "
                "%d detections run in all\n",
                Share(tracked, following).c_str(), lost, detections);
    std::printf(
        "  corner error %.1f px median, %.1f px worst while tracked; %d frames beyond %.0f px\n",
        RecognitionScore::Percentile(errors, 50), RecognitionScore::Percentile(errors, 100),
        drifted, maxError);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    // Each database's figures show as soon as they are known, into a file too.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Turns off OpenCV's own parallel loops, so that the times are those of a single thread and do
    // not vary with the number of cores.
    cv::setNumThreads(1);
    // Unreadable frames are reported here, once, in our own words.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    const TestSet set = ReadSet(options.set);
    // With --real only the frames change; the markers still come from --set. The names in the real
    // frames' manifest must therefore match those in the set, or the frames count as showing no
    // database marker.
    const TestSet frameSet = options.real.empty() ? set : ReadSet(options.real);
    const std::vector<Frame> frames = LoadFrames(frameSet, options.frames);
    if (set.database.empty() || frames.empty()) {
        std::fprintf(stderr, "ar_bench: the set has no markers or no readable frames\n");
        return 1;
    }
    // Counts the frames that name a marker, whatever the database size; RunSize counts its
    // positives anew against each database.
    int positives = 0;
    for (const Frame& f : frames) {
        positives += f.truth.marker.empty() ? 0 : 1;
    }
    std::printf("ar_bench: %zu frames of %s (%d showing a demo marker), %zu markers available, "
                "one thread\n",
                frames.size(), frameSet.folder.c_str(), positives, set.database.size());
    std::vector<SizeFigures> figures;
    for (int size : options.sizes) {
        // Skipping keeps Build within the set's markers, and a smaller set can still be run with
        // the default sizes.
        if (size > static_cast<int>(set.database.size())) {
            std::printf("\ndatabase of %d markers: skipped, the set has %zu\n", size,
                        set.database.size());
            continue;
        }
        figures.push_back(RunSize(set, frames, size, options.maxError, options.verbose));
    }
    // Growth needs two sizes that really ran; skipped ones are not in the list. Medians of 4.0 and
    // 10.0 ms print as x2.50, and a zero at the smaller size prints x0.00 instead of dividing by
    // it.
    if (figures.size() >= 2) {
        const SizeFigures& a = figures.front();
        const SizeFigures& b = figures.back();
        std::printf("\ngrowth %d -> %d markers: median time x%.2f (%.1f -> %.1f ms), 90th "
                    "percentile x%.2f\n",
                    a.size, b.size, a.median > 0 ? b.median / a.median : 0.0, a.median, b.median,
                    a.p90 > 0 ? b.p90 / a.p90 : 0.0);
    }
    RunTracking(set, options.track, options.trackFrames, options.maxError);
    return 0;
}
