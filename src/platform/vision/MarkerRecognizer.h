#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/MarkerDetection.h"

namespace Platform::Vision {

// Recognises marker pictures in camera frames among a database that may hold
// thousands of them. Add markers first (Add is not safe to call beside Detect);
// Detect is const and may run on a worker thread while the caller keeps the
// recogniser alive and unchanged.
class MarkerRecognizer {
public:
    struct Options {
        int frameFeatures{1500}; // features looked for in a frame
        int markerFeatures{500}; // features kept per marker picture (32 bytes each)
        // More per simulated slanted view of it (0: none). They find markers
        // turned 60 degrees, but their rougher points can pull a fit off
        // in middling views, so they are off unless asked for.
        int tiltedFeatures{0};
        int minInliers{20};    // agreeing matches needed to accept a marker
        int maxCandidates{16}; // markers verified geometrically per frame
        int maxDetections{4};  // markers reported per frame
    };

    MarkerRecognizer();
    explicit MarkerRecognizer(Options options);
    ~MarkerRecognizer();
    MarkerRecognizer(const MarkerRecognizer&) = delete;
    MarkerRecognizer& operator=(const MarkerRecognizer&) = delete;

    // Adds a marker picture (8-bit grey or BGR); returns its index, or -1 when
    // it has too few distinctive features to be recognised reliably (`why`
    // then says so, when given).
    int Add(const std::string& name, const cv::Mat& picture, std::string* why = nullptr);
    int Count() const;
    const std::string& Name(int index) const;
    // Size in pixels of the marker picture as added (corners are given in it).
    cv::Size PictureSize(int index) const;

    // Builds the index over the markers added so far. Detect does it itself
    // when markers were added since; calling it first keeps that cost out of
    // the first frame.
    void Prepare() const;

    // Every marker found in the frame (8-bit grey or BGR), best first.
    std::vector<MarkerDetection> Detect(const cv::Mat& frame) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace Platform::Vision
