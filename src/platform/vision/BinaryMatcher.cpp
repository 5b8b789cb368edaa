/*
 * Pairs binary descriptors by counting differing bits. Nearest runs Search for each query row it
 * visits, tests the closest row against the distance and ratio limits, and collects the survivors
 * with their distances in two parallel lists. OneToOne then settles rows claimed more than once.
 * No state is kept between calls.
 */
#include "platform/vision/BinaryMatcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Platform::Vision {

namespace {

struct Words {
    std::uint64_t part[4];
};

// Copied rather than cast, since a byte row need not be aligned for 64-bit reads. Byte order does
// not matter, as both sides load alike.
Words Load(const std::uint8_t* row) {
    Words words{};
    std::memcpy(words.part, row, BinaryMatcher::kBytes);
    return words;
}

// 257 is one more than the largest possible distance, so any real one replaces it. A lone
// candidate keeps 257 as its second and is thus hardly held back by the ratio test.
struct Closest {
    int best{-1};
    int bestBits{256 + 1};
    int secondBits{256 + 1};
};

// The hot loop, built twice: with the processor's population count where it
// has one, and plain otherwise. A pair whose first quarter already differs in
// more than `quarter` bits cannot be a match worth ranking and is skipped.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
void Search(const std::uint8_t* query, const cv::Mat& train, int quarter, const int* places,
            Closest& nearest) {
    const Words q = Load(query);
    for (int row = 0; row < train.rows; ++row) {
        const Words t = Load(train.ptr<std::uint8_t>(row));
        int bits = std::popcount(q.part[0] ^ t.part[0]);
        // With maxBits 64 the limit is 64 / 4 + 10 = 26; a row at 27 is dropped and cannot become
        // the second nearest either.
        if (bits > quarter)
            continue;
        bits += std::popcount(q.part[1] ^ t.part[1]) + std::popcount(q.part[2] ^ t.part[2]) +
                std::popcount(q.part[3] ^ t.part[3]);
        const bool samePlace = places && nearest.best >= 0 && places[row] == places[nearest.best];
        if (bits < nearest.bestBits) {
            // If the best is 30 and a row at 20 arrives, 30 becomes the second, unless both show
            // one place, where the second stays as it was.
            if (!samePlace)
                nearest.secondBits = nearest.bestBits;
            nearest.bestBits = bits;
            nearest.best = row;
        } else if (bits < nearest.secondBits && !samePlace) {
            nearest.secondBits = bits;
        }
    }
}

} // namespace

int BinaryMatcher::Distance(const std::uint8_t* a, const std::uint8_t* b) {
    const Words x = Load(a);
    const Words y = Load(b);
    return std::popcount(x.part[0] ^ y.part[0]) + std::popcount(x.part[1] ^ y.part[1]) +
           std::popcount(x.part[2] ^ y.part[2]) + std::popcount(x.part[3] ^ y.part[3]);
}

std::vector<BinaryMatcher::Match> BinaryMatcher::Nearest(const cv::Mat& query, const cv::Mat& train,
                                                         int maxBits, float ratio, int step,
                                                         const std::vector<int>* places) {
    std::vector<Match> matches;
    std::vector<int> distances;
    if (query.cols != kBytes || train.cols != kBytes || query.type() != CV_8UC1 ||
        train.type() != CV_8UC1)
        return matches;
    // A list of the wrong length is ignored, as indexing it by train row could run past its end.
    if (places && static_cast<int>(places->size()) != train.rows)
        places = nullptr;
    // A true match within maxBits has about a quarter of them in each quarter;
    // ten more is far beyond what such a pair shows, and most unrelated pairs
    // are past it.
    const int quarter = maxBits / 4 + 10;
    // The floor of 1 keeps a zero or negative step from looping forever.
    for (int row = 0; row < query.rows; row += std::max(1, step)) {
        Closest nearest;
        Search(query.ptr<std::uint8_t>(row), train, quarter, places ? places->data() : nullptr,
               nearest);
        // The comparison is strict: with ratio 0.75 and a second at 40, a best of 30 is dropped
        // and 29 is kept.
        if (nearest.best >= 0 && nearest.bestBits <= maxBits &&
            static_cast<float>(nearest.bestBits) < ratio * static_cast<float>(nearest.secondBits)) {
            matches.emplace_back(nearest.best, row);
            distances.push_back(nearest.bestBits);
        }
    }
    return OneToOne(matches, distances);
}

std::vector<BinaryMatcher::Match> BinaryMatcher::OneToOne(const std::vector<Match>& matches,
                                                          const std::vector<int>& distances) {
    std::vector<std::size_t> order(matches.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Nearest first, ties in input order, so the greedy pass below lets the closest pair claim its
    // rows. Of (0,0) at 10, (0,1) at 5 and (1,1) at 8, just (0,1) remains.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
    std::vector<char> trainUsed;
    std::vector<char> queryUsed;
    std::vector<Match> kept;
    for (std::size_t i : order) {
        const auto [t, q] = matches[i];
        const auto ti = static_cast<std::size_t>(t);
        const auto qi = static_cast<std::size_t>(q);
        // The flags grow on demand because the row counts are not passed in; row numbers must not
        // be negative.
        if (ti >= trainUsed.size())
            trainUsed.resize(ti + 1, 0);
        if (qi >= queryUsed.size())
            queryUsed.resize(qi + 1, 0);
        if (trainUsed[ti] || queryUsed[qi])
            continue;
        trainUsed[ti] = queryUsed[qi] = 1;
        kept.push_back(matches[i]);
    }
    return kept;
}

} // namespace Platform::Vision
