/*
 * Warps drawn pictures into synthetic frames by a known homography and checks that
 * MarkerRecognizer names the right marker and puts its corners where that homography puts them.
 * The fixture draws four pictures once for the suite and adds them to a fresh recognizer before
 * each test, so a picture's position in the list is also its marker index. The tests then call
 * Detect on composed frames, on frames without a marker, from several threads, or after further
 * Adds. Two tests outside the fixture build their own recognizer, for a large database and for
 * pictures that Add must refuse.
 */
#include "platform/vision/MarkerRecognizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "SyntheticScene.h"

using Platform::Vision::MarkerDetection;
using Platform::Vision::MarkerRecognizer;
using VisionTests::SyntheticScene;

namespace {

// Returns the largest of the four corner distances, so one bad corner is enough to fail a case.
// Corners are paired by index: the right outline with its corners numbered from another one counts
// as a large error, which is what makes the upside-down view a real test.
float CornerError(const MarkerDetection& found, const std::array<cv::Point2f, 4>& truth) {
    float worst = 0;
    for (std::size_t i = 0; i < 4; ++i)
        worst = std::max(worst, static_cast<float>(cv::norm(found.corners[i] - truth[i])));
    return worst;
}

// A few packaging-like markers, one of them a large, wide picture, so the
// downscaling and proportions are exercised.
class MarkerRecognizerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order fixes the indices used below: seed 1 becomes marker 0 and seed 4 marker 3. The
        // large wide picture is marker 1.
        s_Pictures = new std::vector<cv::Mat>{
            SyntheticScene::Marker(1, {512, 512}), SyntheticScene::Marker(2, {1000, 700}),
            SyntheticScene::Marker(3, {400, 560}), SyntheticScene::Marker(4, {512, 512})};
    }
    static void TearDownTestSuite() {
        // The suite owns the pictures through this raw pointer, so Pictures() may be called only
        // between SetUpTestSuite and here.
        delete s_Pictures;
        s_Pictures = nullptr;
    }
    void SetUp() override {
        for (std::size_t i = 0; i < Pictures().size(); ++i) {
            std::string why;
            // Add returns the new marker's index, counted from 0 in the order of the calls. The
            // tests compare detections with positions in Pictures(), so a refused picture or
            // another index stops the test here, before its body runs.
            ASSERT_EQ(recognizer.Add("marker-" + std::to_string(i), Pictures()[i], &why),
                      static_cast<int>(i))
                << why;
        }
    }
    static const std::vector<cv::Mat>& Pictures() { return *s_Pictures; }

    MarkerRecognizer recognizer;
    static inline std::vector<cv::Mat>* s_Pictures = nullptr;
};

struct ViewCase {
    const char* what;
    int marker;
    cv::Size frame;
    float width; // of the marker's longer side, frame pixels
    float yaw;
    float pitch;
    float roll;
    double blur;     // sigma, 0 for none
    double noise;    // sigma, 0 for none
    float tolerance; // corner error allowed, frame pixels
};

} // namespace

// Each case goes through the same steps: View makes the homography, Compose draws the marker by
// it, blur and noise are laid on top, and Detect must return that one marker. The expected corners
// come from the same homography, so no position is written by hand.
TEST_F(MarkerRecognizerTest, FindsTheMarkerWithItsCornersWhereTheViewPutsThem) {
    const ViewCase cases[] = {
        {"head on", 0, {640, 480}, 320, 0, 0, 0, 0, 0, 3},
        // Its far corners are foreshortened to half: each pixel there spans two.
        {"turned 45 degrees, a third of its size", 1, {640, 480}, 340, 45, 0, 15, 0, 0, 8},
        {"tilted back, blurred and noisy", 2, {640, 480}, 300, 0, 35, -20, 1.2, 6, 4},
        {"upside down in a large frame", 3, {1280, 960}, 600, 20, 20, 180, 0, 4, 8},
    };
    for (const ViewCase& view : cases) {
        SCOPED_TRACE(view.what);
        const cv::Mat& picture = Pictures()[static_cast<std::size_t>(view.marker)];
        // Slightly off the middle, so that a result that merely assumed a centred marker would
        // fail: in a 640 by 480 frame the centre is (288, 264).
        const cv::Point2f centre(view.frame.width * 0.45f, view.frame.height * 0.55f);
        const cv::Matx33d homography = SyntheticScene::View(
            picture.size(), view.frame, centre, view.width, view.yaw, view.pitch, view.roll);
        cv::Mat frame =
            SyntheticScene::Compose(SyntheticScene::Background(7, view.frame), picture, homography);
        // The blur has to come before the noise, as in a camera. The other way round it would
        // smooth the noise away and make the case easier.
        if (view.blur > 0)
            cv::GaussianBlur(frame, frame, cv::Size(0, 0), view.blur);
        if (view.noise > 0)
            SyntheticScene::AddNoise(frame, view.noise, 11);

        const auto found = recognizer.Detect(frame);
        // Fatal on purpose: the lines below read found[0], which does not exist when nothing was
        // found.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].index, view.marker);
        EXPECT_EQ(found[0].name, "marker-" + std::to_string(view.marker));
        // The inlier count tells a firm match from a lucky one; here at least 20 are asked for
        // even in the tilted, blurred and noisy view.
        EXPECT_GE(found[0].inliers, 20);
        EXPECT_LT(CornerError(found[0], SyntheticScene::Corners(homography, picture.size())),
                  view.tolerance);
    }
}

// ORB's descriptors do not survive a view turned 60 degrees; the features of
// the squeezed views made at Add do.
TEST_F(MarkerRecognizerTest, FindsASteeplyTurnedMarkerWithSqueezedViews) {
    MarkerRecognizer::Options options;
    // The fixture's recognizer runs on default options, so this test makes its own one with the
    // option set, before any Add, since the squeezed views are made at Add.
    options.tiltedFeatures = 150;
    MarkerRecognizer slanted(options);
    const cv::Mat& picture = Pictures()[0];
    ASSERT_EQ(slanted.Add("marker-0", picture), 0);
    // A second marker gives Detect something to confuse the first with. Its index here is 1,
    // whatever its name says, because indices follow the order of Add in this recognizer.
    ASSERT_EQ(slanted.Add("marker-3", Pictures()[3]), 1);
    const cv::Size size(640, 480);
    // Head on the marker would be 420 pixels wide. Turned 60 degrees it is about 235 wide along
    // its middle row: the far left half takes about 79 pixels and the near right half about 156.
    const cv::Matx33d homography =
        SyntheticScene::View(picture.size(), size, {288, 264}, 420, 60, 0, 0);
    const cv::Mat frame =
        SyntheticScene::Compose(SyntheticScene::Background(7, size), picture, homography);
    const auto found = slanted.Detect(frame);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].index, 0);
    EXPECT_LT(CornerError(found[0], SyntheticScene::Corners(homography, picture.size())), 10.0f);
}

// The backgrounds hold the same kinds of shapes and text as the markers, so they offer plenty of
// features that belong to no marker. Twelve seeds, 100 to 111, are tried.
TEST_F(MarkerRecognizerTest, FindsNothingInFramesWithoutAMarker) {
    for (std::uint32_t seed = 100; seed < 112; ++seed) {
        cv::Mat frame = SyntheticScene::Background(seed);
        SyntheticScene::AddNoise(frame, 5, seed);
        EXPECT_TRUE(recognizer.Detect(frame).empty()) << "background " << seed;
    }
    // A uniform frame has no features to match, and an empty one no pixels at all. Both must give
    // an empty result, not an error.
    EXPECT_TRUE(recognizer.Detect(cv::Mat(480, 640, CV_8UC1, cv::Scalar(128))).empty());
    EXPECT_TRUE(recognizer.Detect(cv::Mat()).empty());
}

TEST_F(MarkerRecognizerTest, ReportsTwoMarkersSeenSideBySide) {
    const cv::Size size(640, 480);
    // Head on, the two markers would cover x from 40 to 300 and from 340 to 600, so neither hides
    // the other. The turns are mirrored, 15 degrees one way and 15 the other.
    const auto left = SyntheticScene::View(Pictures()[0].size(), size, {170, 240}, 260, 15, 0, 5);
    const auto right =
        SyntheticScene::View(Pictures()[3].size(), size, {470, 240}, 260, -15, 0, -5);
    cv::Mat frame =
        SyntheticScene::Compose(SyntheticScene::Background(3, size), Pictures()[0], left);
    // Composing onto the frame that already holds the left marker keeps both, since Compose
    // changes only the pixels under the marker it draws.
    frame = SyntheticScene::Compose(frame, Pictures()[3], right);
    const auto found = recognizer.Detect(frame);
    std::vector<int> indices;
    for (const auto& detection : found)
        indices.push_back(detection.index);
    // Sorted so that the test does not depend on the order in which Detect lists the markers.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int>{0, 3}));
}

TEST_F(MarkerRecognizerTest, AnswersTheSameOnSeveralThreadsAtOnce) {
    const auto view =
        SyntheticScene::View(Pictures()[1].size(), {640, 480}, {320, 240}, 300, 25, 0, 0);
    const cv::Mat frame =
        SyntheticScene::Compose(SyntheticScene::Background(5), Pictures()[1], view);
    // The first Detect after the Adds builds the index: both threads race for it.
    std::vector<std::vector<MarkerDetection>> results(3);
    std::vector<std::thread> threads;
    // The vector has its full size before the first thread starts and is not resized, so the
    // captured references stay valid. Each thread writes its own element, and the frame is only
    // read.
    for (auto& result : results)
        threads.emplace_back([&] { result = recognizer.Detect(frame); });
    // Joining first makes the results complete and visible to this thread before they are
    // compared.
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].index, 1);
        // Equal inlier counts show that the threads reached the same answer, not just the same
        // marker.
        EXPECT_EQ(result[0].inliers, results[0][0].inliers);
    }
}

// The index is rebuilt for markers added after a detection: one added later
// is found, and so are the first ones.
TEST_F(MarkerRecognizerTest, FindsMarkersAddedAfterADetection) {
    // This Detect comes before the new Adds on purpose: it makes the recognizer build its index
    // for the four fixture markers alone, which the later Adds must then outdate.
    ASSERT_TRUE(recognizer.Detect(SyntheticScene::Background(9)).empty());
    std::vector<cv::Mat> later;
    for (std::uint32_t seed = 50; seed < 56; ++seed)
        later.push_back(SyntheticScene::Marker(seed, {400, 400}));
    for (std::size_t i = 0; i < later.size(); ++i)
        ASSERT_GE(recognizer.Add("later-" + std::to_string(i), later[i]), 0);
    // The fixture holds indices 0 to 3, so later[0] gets 4 and later[4] gets 8. The second pair
    // checks that a marker from before the rebuild is still found.
    for (const auto& [picture, index] : {std::pair{later[4], 8}, std::pair{Pictures()[2], 2}}) {
        const auto view =
            SyntheticScene::View(picture.size(), {640, 480}, {300, 250}, 300, -30, 10, 0);
        const auto found = recognizer.Detect(
            SyntheticScene::Compose(SyntheticScene::Background(4), picture, view));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].index, index);
    }
}

TEST(MarkerRecognizerDatabaseTest, FindsTheRightMarkerAmongTwoHundred) {
    // Fewer features a marker than by default keep the tree's training short
    // under the sanitizers; the database is what is being tested here.
    MarkerRecognizer::Options options;
    options.markerFeatures = 250;
    MarkerRecognizer recognizer(options);
    std::vector<cv::Mat> pictures;
    // Now and then a drawing comes out too plain to add; the next seed is used.
    for (std::uint32_t seed = 1000; pictures.size() < 200; ++seed) {
        cv::Mat picture = SyntheticScene::Marker(seed, {224, 224});
        if (recognizer.Add(std::to_string(pictures.size()), picture) >= 0)
            pictures.push_back(picture);
    }
    ASSERT_EQ(recognizer.Count(), 200);
    recognizer.Prepare();
    // The first, one from the middle and the last marker, so that an error at either end of the
    // database shows.
    for (int wanted : {0, 117, 199}) {
        const cv::Mat& picture = pictures[static_cast<std::size_t>(wanted)];
        const auto view =
            SyntheticScene::View(picture.size(), {640, 480}, {320, 240}, 280, 30, -15, 40);
        cv::Mat frame = SyntheticScene::Compose(
            SyntheticScene::Background(static_cast<std::uint32_t>(wanted)), picture, view);
        SyntheticScene::AddNoise(frame, 4, 2);
        const auto found = recognizer.Detect(frame);
        ASSERT_EQ(found.size(), 1u) << "marker " << wanted;
        EXPECT_EQ(found[0].name, std::to_string(wanted));
        EXPECT_LT(CornerError(found[0], SyntheticScene::Corners(view, picture.size())), 4.0f);
    }
}

// Add must return -1 and fill in a reason for each case. The checks after the loop show that
// refused pictures leave nothing behind: the count stays 0 and index 0 has neither name nor size.
TEST(MarkerRecognizerAddTest, RefusesPicturesWithoutEnoughDetailAndSaysWhy) {
    cv::Mat corner = SyntheticScene::Marker(8, {512, 512});
    corner(cv::Rect(0, 0, 512, 512)).setTo(cv::Scalar::all(128));
    corner(cv::Rect(0, 0, 160, 160)) = SyntheticScene::Marker(8, {160, 160});
    const std::pair<const char*, cv::Mat> cases[] = {
        {"uniform grey", cv::Mat(512, 512, CV_8UC1, cv::Scalar(128))},
        {"smooth gradient",
         [] {
             cv::Mat m(512, 512, CV_8UC1);
             // Over 512 rows r / 2 runs from 0 to 255, two rows to a grey level. The picture has
             // full contrast but no corner or edge to make a feature of.
             for (int r = 0; r < m.rows; ++r)
                 m.row(r).setTo(cv::Scalar(r / 2));
             return m;
         }()},
        {"detail in one corner only", corner},
        {"empty", cv::Mat()},
        {"not 8-bit", cv::Mat(64, 64, CV_32FC1, cv::Scalar(0.5))},
    };
    MarkerRecognizer recognizer;
    for (const auto& [what, picture] : cases) {
        std::string why;
        EXPECT_EQ(recognizer.Add(what, picture, &why), -1) << what;
        EXPECT_FALSE(why.empty()) << what;
    }
    EXPECT_EQ(recognizer.Count(), 0);
    // A recognizer without any marker must still answer Detect, with nothing found.
    EXPECT_TRUE(recognizer.Detect(SyntheticScene::Background(1)).empty());
    EXPECT_EQ(recognizer.Name(0), "");
    EXPECT_EQ(recognizer.PictureSize(0), cv::Size());
}
