#include "platform/vision/FeatureExtractor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "SyntheticScene.h"

using Platform::Vision::FeatureExtractor;
using VisionTests::SyntheticScene;

namespace {

// Share of `found` points that lie within `reach` pixels of one of `truth`.
double ShareNear(const std::vector<cv::Point2f>& found, const std::vector<cv::Point2f>& truth,
                 float reach) {
    if (found.empty())
        return 0;
    int near = 0;
    for (const cv::Point2f& point : found) {
        float best = std::numeric_limits<float>::max();
        for (const cv::Point2f& other : truth)
            best = std::min(best, static_cast<float>(cv::norm(point - other)));
        near += best <= reach ? 1 : 0;
    }
    return static_cast<double>(near) / static_cast<double>(found.size());
}

} // namespace

// A slanted view that is not squeezed at all shows the picture itself (turned
// and turned back), so its points, mapped back, must fall on the frontal ones:
// a wrong turn, squeeze or half-pixel in the mapping moves them off.
TEST(FeatureExtractorTest, SlantedViewPointsMapBackOntoThePicture) {
    struct Case {
        const char* what;
        cv::Size size;
        double direction;
    };
    const Case cases[] = {
        {"along x", {512, 512}, 0.0},
        {"along y", {512, 512}, 90.0},
        {"along x, a large wide picture worked on scaled down", {1000, 700}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cv::Mat grey = FeatureExtractor::Grey(SyntheticScene::Marker(5, c.size));
        const auto frontal = FeatureExtractor::Marker(grey, 500);
        const auto view = FeatureExtractor::Tilted(grey, 1.0, c.direction, 500);
        ASSERT_GT(view.points.size(), 200u);
        EXPECT_EQ(view.descriptors.rows, static_cast<int>(view.points.size()));
        const float reach = c.size.width > FeatureExtractor::kMarkerSide ? 2.5f : 1.0f;
        EXPECT_GT(ShareNear(view.points, frontal.points, reach), 0.8);
    }
}

// Squeezed to half, the view's points, mapped back, fall where the corners
// of the picture squeezed directly (and its points stretched back) do.
TEST(FeatureExtractorTest, SqueezedViewPointsMapBackOntoThePicture) {
    struct Case {
        const char* what;
        cv::Size size;
        bool alongY;
    };
    const Case cases[] = {
        {"along x", {480, 480}, false},
        {"along y", {480, 480}, true},
        {"along x, a large wide picture worked on scaled down", {1000, 700}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cv::Mat grey = FeatureExtractor::Grey(SyntheticScene::Marker(6, c.size));
        const cv::Size half = c.alongY ? cv::Size(c.size.width, c.size.height / 2)
                                       : cv::Size(c.size.width / 2, c.size.height);
        cv::Mat squeezed;
        cv::resize(grey, squeezed, half, 0, 0, cv::INTER_AREA);
        auto direct = FeatureExtractor::Marker(squeezed, 500).points;
        for (cv::Point2f& point : direct) {
            float& along = c.alongY ? point.y : point.x;
            along = (along + 0.5f) * 2.0f - 0.5f;
        }
        const auto view = FeatureExtractor::Tilted(grey, 2.0, c.alongY ? 90.0 : 0.0, 150);
        ASSERT_GT(view.points.size(), 100u);
        const float reach = c.size.width > FeatureExtractor::kMarkerSide ? 4.0f : 2.0f;
        EXPECT_GT(ShareNear(view.points, direct, reach), 0.45);
    }
}
