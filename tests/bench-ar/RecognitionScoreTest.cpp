/*
 * Checks how recognition results are scored against what a frame really shows. A frame counts as
 * positive only if it shows a marker that the database holds; finding that marker is a recall when
 * its corners lie within the tolerance and a misplacement otherwise, and any other find is wrong.
 * These outcomes feed the totals, the recall by tilt and by share of the frame, and the
 * percentiles of the times.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "RecognitionScore.h"

namespace BenchAr {
namespace {

const std::array<cv::Point2f, 4> kSquare{cv::Point2f(100, 100), cv::Point2f(300, 100),
                                         cv::Point2f(300, 300), cv::Point2f(100, 300)};

// Shifts a single corner and leaves three exact, so the tolerance is tested per corner: an error
// of 10.5 on one corner would average out to about 2.6 over four.
std::array<cv::Point2f, 4> Moved(float dx, float dy, int corner) {
    std::array<cv::Point2f, 4> out = kSquare;
    out[static_cast<std::size_t>(corner)] += cv::Point2f(dx, dy);
    return out;
}

FrameTruth Showing(const std::string& marker) {
    FrameTruth truth;
    truth.file = "f.jpg";
    truth.marker = marker;
    truth.corners = kSquare;
    truth.tilt = 45;
    truth.area = 0.25;
    return truth;
}

struct ScoreCase {
    // Used as the suffix of the gtest case name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    FrameTruth truth;
    bool inDatabase;
    std::vector<FoundMarker> found;
    bool positive;
    bool recalled;
    bool misplaced;
    int wrong;
};

class ScoreCases : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreCases, FrameOutcome) {
    const ScoreCase& c = GetParam();
    RecognitionScore score(10.0);
    const auto outcome = score.Add(c.truth, c.inDatabase, c.found, 1.0);
    EXPECT_EQ(outcome.positive, c.positive);
    EXPECT_EQ(outcome.recalled, c.recalled);
    EXPECT_EQ(outcome.misplaced, c.misplaced);
    EXPECT_EQ(outcome.wrong, c.wrong);
    // The score is new for each case, so the one frame added must be counted on exactly one side.
    EXPECT_EQ(score.Positives() + score.Negatives(), 1);
    EXPECT_EQ(score.FalseFrames(), c.wrong > 0 ? 1 : 0);
    EXPECT_EQ(score.FalseOnNegatives(), !c.positive && c.wrong > 0 ? 1 : 0);
}

const FoundMarker kRight{"m", kSquare};

// The limit of 10 is inclusive: a shift of (6, 8) is a distance of exactly 10 and still recalled,
// while 10.5 is misplaced. A NaN corner must be misplaced too, although every ordered comparison
// with NaN is false, so a test for "farther than the limit" alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Frames, ScoreCases,
    ::testing::Values(
        ScoreCase{"foundWhereItIs", Showing("m"), true, {kRight}, true, true, false, 0},
        ScoreCase{
            "cornerJustWithin", Showing("m"), true, {{"m", Moved(6, 8, 2)}}, true, true, false, 0},
        ScoreCase{"oneCornerTooFar",
                  Showing("m"),
                  true,
                  {{"m", Moved(0, 10.5f, 3)}},
                  true,
                  false,
                  true,
                  0},
        ScoreCase{"nothingFound", Showing("m"), true, {}, true, false, false, 0},
        ScoreCase{"wrongMarkerBeside",
                  Showing("m"),
                  true,
                  {kRight, {"n", kSquare}},
                  true,
                  true,
                  false,
                  1},
        ScoreCase{"onlyAWrongMarker", Showing("m"), true, {{"n", kSquare}}, true, false, false, 1},
        ScoreCase{"markerNotInTheDatabase", Showing("m"), false, {kRight}, false, false, false, 1},
        ScoreCase{"backgroundLeftAlone", FrameTruth{}, true, {}, false, false, false, 0},
        ScoreCase{
            "somethingOnBackground", FrameTruth{}, true, {{"m", kSquare}}, false, false, false, 1},
        ScoreCase{"cornersNotNumbers",
                  Showing("m"),
                  true,
                  {{"m", Moved(std::numeric_limits<float>::quiet_NaN(), 0, 1)}},
                  true,
                  false,
                  true,
                  0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RecognitionScore, TalliesRecallByTiltAndShareAndKeepsTimes) {
    RecognitionScore score(10.0);
    FrameTruth steep = Showing("m");
    steep.tilt = 55;
    steep.area = 0.4;
    FrameTruth flat = Showing("m");
    flat.tilt = 5;
    flat.area = 0.15;
    score.Add(steep, true, {}, 3.0);
    score.Add(flat, true, {kRight}, 1.0);
    score.Add(flat, true, {kRight}, 2.0);
    EXPECT_EQ(score.Recalled(), 2);
    // Tilt 5 and share 0.15 fall into the first groups, tilt 55 and share 0.4 into the third. The
    // steep frame found nothing, so it adds to the frames of its group but not to the recalls.
    EXPECT_EQ(score.ByTilt()[0].frames, 2);
    EXPECT_EQ(score.ByTilt()[0].recalled, 2);
    EXPECT_EQ(score.ByTilt()[2].frames, 1);
    EXPECT_EQ(score.ByTilt()[2].recalled, 0);
    EXPECT_EQ(score.ByArea()[0].recalled, 2);
    EXPECT_EQ(score.ByArea()[2].frames, 1);
    // The times were added as 3, 1, 2; in order, the middle one of three is 2 and the last is 3.
    EXPECT_EQ(RecognitionScore::Percentile(score.Times(), 50), 2.0);
    EXPECT_EQ(RecognitionScore::Percentile(score.Times(), 100), 3.0);
}

TEST(RecognitionScore, PercentilesByNearestRank) {
    // Given out of order, so the sorting is up to Percentile.
    const std::vector<double> values{5, 1, 4, 2, 3, 9, 8, 7, 6, 10};
    // Nearest rank picks a value from the list: 50 percent of ten is the fifth, 5, where
    // interpolation would give 5.5. Zero percent takes the smallest value, and an empty list gives
    // 0.
    EXPECT_EQ(RecognitionScore::Percentile(values, 50), 5.0);
    EXPECT_EQ(RecognitionScore::Percentile(values, 90), 9.0);
    EXPECT_EQ(RecognitionScore::Percentile(values, 0), 1.0);
    EXPECT_EQ(RecognitionScore::Percentile({}, 50), 0.0);
}

} // namespace
} // namespace BenchAr
