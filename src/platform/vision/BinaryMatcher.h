#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace Platform::Vision {

// Nearest-neighbour matching of 256-bit binary descriptors by Hamming
// distance, exhaustive over the two sets: a vocabulary's cells split true
// neighbours too often to serve for matching, so the tree only picks which
// markers to match against and this compares every pair of those.
class BinaryMatcher {
public:
    static constexpr int kBytes = 32;

    using Match = std::pair<int, int>; // row in `train`, row in `query`

    // For each query row its nearest train row, kept when it is within
    // `maxBits` and nearer than `ratio` times the second nearest; then one
    // query row per train row (the nearest). `step` > 1 looks at every
    // step-th query row only, for a quick first look.
    // `places`, when given, names for each train row the point it shows:
    // rows of one place (the same point in several views) are not each
    // other's second nearest.
    static std::vector<Match> Nearest(const cv::Mat& query, const cv::Mat& train, int maxBits,
                                      float ratio, int step = 1,
                                      const std::vector<int>* places = nullptr);
    static int Distance(const std::uint8_t* a, const std::uint8_t* b);
    // Keeps, for each side, only the nearest of the matches sharing a row.
    static std::vector<Match> OneToOne(const std::vector<Match>& matches,
                                       const std::vector<int>& distances);
};

} // namespace Platform::Vision
