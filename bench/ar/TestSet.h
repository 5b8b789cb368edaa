#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/engine/ErrorOr.h"

namespace BenchAr {

// One frame of a recognition test set and what it shows.
struct FrameTruth {
    std::string file;       // relative to the manifest's folder
    std::string marker;     // the database marker shown; empty when none is
    std::string distractor; // a marker outside every database, shown instead
    // Corners of the marker shown (top-left, top-right, bottom-right,
    // bottom-left of the picture), when one is.
    std::optional<std::array<cv::Point2f, 4>> corners;
    double tilt{-1}; // degrees, as made; -1 when not known (real frames)
    double area{-1}; // share of the frame, as made; -1 when not known
};

// A marker picture, by the name the recogniser is given.
struct MarkerEntry {
    std::string name;
    std::string file; // relative to the manifest's folder
};

// A test set's manifest (manifest.json in its folder): the markers, in the
// order databases take them (the first N make the database of N), markers
// kept out of every database, the background photographs and the frames.
// A folder of real frames needs only "frames".
class TestSet {
public:
    static Engine::ErrorOr<TestSet> Read(const std::filesystem::path& manifest);
    Engine::ErrorOr<void> Write(const std::filesystem::path& manifest) const;

    std::filesystem::path Path(const std::string& relative) const { return folder / relative; }

    std::filesystem::path folder; // where the manifest is; not written
    std::uint32_t seed{0};
    cv::Size frameSize{640, 480};
    std::vector<MarkerEntry> database;
    std::vector<MarkerEntry> outside;
    std::vector<std::string> backgrounds; // absolute paths
    std::vector<FrameTruth> frames;
};

} // namespace BenchAr
