/*
 * Compares the markers a recogniser reported in one frame with that frame's truth and folds the
 * verdict into running counts. Each call to Add first sorts the reports into right and wrong
 * names, then decides recall from the worst corner of the best-placed right one, and last updates
 * the totals and the tilt and area bins. The lists of times and corner errors it fills along the
 * way are what Percentile can summarise.
 */
#include "RecognitionScore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace BenchAr {

namespace {

// The cast truncates, so 19.9 gives bin 0 and 20 gives bin 1; 75 would give 3 and is clamped to 2.
int TiltBin(double tilt) {
    return std::clamp(static_cast<int>(tilt / 20.0), 0, 2);
}

// A bound belongs to the bin above it: exactly 0.2 falls in bin 1.
int AreaBin(double area) {
    return area < 0.2 ? 0 : area < 1.0 / 3.0 ? 1 : 2;
}

} // namespace

RecognitionScore::Outcome RecognitionScore::Add(const FrameTruth& truth, bool inDatabase,
                                                const std::vector<FoundMarker>& found,
                                                double milliseconds) {
    m_Times.push_back(milliseconds);
    Outcome outcome;
    outcome.positive = inDatabase && !truth.marker.empty() && truth.corners.has_value();
    // Starts at infinity so that the closest of several reports of the right marker wins; the
    // duplicates do not count as wrong.
    double best = std::numeric_limits<double>::infinity();
    bool reported = false;
    for (const FoundMarker& f : found) {
        if (outcome.positive && f.name == truth.marker) {
            reported = true;
            best = std::min(best, CornerError(f.corners, *truth.corners));
        } else {
            ++outcome.wrong;
        }
    }
    if (outcome.positive) {
        ++m_Positives;
        if (reported) {
            outcome.cornerError = best;
            outcome.recalled = best <= m_MaxCornerError;
            outcome.misplaced = !outcome.recalled;
        }
        if (outcome.recalled) {
            ++m_Recalled;
            m_CornerErrors.push_back(best);
        }
        m_Misplaced += outcome.misplaced ? 1 : 0;
        // A negative tilt or area means unknown, so a bin table may add up to fewer frames than
        // m_Positives.
        if (truth.tilt >= 0) {
            Bin& bin = m_ByTilt[static_cast<std::size_t>(TiltBin(truth.tilt))];
            ++bin.frames;
            bin.recalled += outcome.recalled ? 1 : 0;
        }
        if (truth.area >= 0) {
            Bin& bin = m_ByArea[static_cast<std::size_t>(AreaBin(truth.area))];
            ++bin.frames;
            bin.recalled += outcome.recalled ? 1 : 0;
        }
    } else {
        ++m_Negatives;
    }
    if (outcome.wrong > 0) {
        ++m_FalseFrames;
        m_FalseReports += outcome.wrong;
        m_FalseOnNegatives += outcome.positive ? 0 : 1;
    }
    return outcome;
}

double RecognitionScore::CornerError(const std::array<cv::Point2f, 4>& a,
                                     const std::array<cv::Point2f, 4>& b) {
    double worst = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double d =
            std::hypot(static_cast<double>(a[i].x - b[i].x), static_cast<double>(a[i].y - b[i].y));
        // A corner that is not a number (a degenerate homography) is as far as can be.
        worst = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::max(worst, d);
    }
    return worst;
}

double RecognitionScore::Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // With ten values and p = 95 the rank is ceil(9.5) = 10, the largest value; p = 0 gives rank
    // 0, which is raised to 1, the smallest.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * values.size());
    const auto index = static_cast<std::size_t>(std::max(1.0, rank)) - 1;
    return values[std::min(index, values.size() - 1)];
}

} // namespace BenchAr
