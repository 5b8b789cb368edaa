#pragma once

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "TestSet.h"

namespace BenchAr {

// One marker a recogniser reported in a frame.
struct FoundMarker {
    std::string name;
    std::array<cv::Point2f, 4> corners{};
};

// Tallies a recogniser's answers over a test set's frames against their truth.
// A frame counts for recall when the marker it shows is in the database; it is
// recalled when that marker is reported with every corner within the allowed
// error. Any report of another marker is a false recognition, and so is any
// report at all on a frame whose marker is not in the database.
class RecognitionScore {
public:
    explicit RecognitionScore(double maxCornerError) : m_MaxCornerError(maxCornerError) {}

    struct Outcome {
        bool positive{false}; // the frame's marker is in the database
        bool recalled{false};
        bool misplaced{false}; // the right marker, with a corner too far off
        int wrong{0};          // reports of any other marker
        double cornerError{-1};
    };

    Outcome Add(const FrameTruth& truth, bool inDatabase, const std::vector<FoundMarker>& found,
                double milliseconds);

    // The largest distance between corresponding corners.
    static double CornerError(const std::array<cv::Point2f, 4>& a,
                              const std::array<cv::Point2f, 4>& b);

    struct Bin {
        int frames{0};
        int recalled{0};
    };
    static constexpr int kTiltBins = 3; // 0-20, 20-40, 40-60 degrees and beyond
    static constexpr int kAreaBins = 3; // below 1/5, 1/5 to 1/3, above 1/3 of the frame

    int Positives() const { return m_Positives; }
    int Recalled() const { return m_Recalled; }
    int Misplaced() const { return m_Misplaced; }
    int Negatives() const { return m_Negatives; }
    int FalseFrames() const { return m_FalseFrames; }
    int FalseReports() const { return m_FalseReports; }
    int FalseOnNegatives() const { return m_FalseOnNegatives; }
    int Frames() const { return static_cast<int>(m_Times.size()); }
    const std::array<Bin, kTiltBins>& ByTilt() const { return m_ByTilt; }
    const std::array<Bin, kAreaBins>& ByArea() const { return m_ByArea; }
    // The recalled frames' corner errors and every frame's time, for figures.
    const std::vector<double>& CornerErrors() const { return m_CornerErrors; }
    const std::vector<double>& Times() const { return m_Times; }

    // The p-th percentile (0 to 100, nearest rank) of the values; 0 when there are none.
    static double Percentile(std::vector<double> values, double p);

private:
    double m_MaxCornerError;
    int m_Positives{0};
    int m_Recalled{0};
    int m_Misplaced{0};
    int m_Negatives{0};
    int m_FalseFrames{0};
    int m_FalseReports{0};
    int m_FalseOnNegatives{0};
    std::array<Bin, kTiltBins> m_ByTilt{};
    std::array<Bin, kAreaBins> m_ByArea{};
    std::vector<double> m_CornerErrors;
    std::vector<double> m_Times;
};

} // namespace BenchAr
