/*
 * Checks the geometry helpers with hand-written corners: Plausible must accept outlines a flat
 * picture can have in a frame, and Project must carry the picture's corners through a homography
 * in a fixed order.
 */
#include "platform/vision/MarkerShape.h"

#include <gtest/gtest.h>

using Platform::Vision::MarkerShape;

TEST(MarkerShapeTest, AcceptsOnlyShapesAFlatPictureCanTake) {
    struct Case {
        const char* what;
        std::array<cv::Point2f, 4> corners;
        bool plausible;
    };
    // Corners run from the picture's top left to top right, bottom right and bottom left. A half
    // turn keeps that winding and passes; a mirror image reverses it and fails, though its outline
    // is the same square.
    const Case cases[] = {
        {"square", {{{100, 100}, {300, 100}, {300, 300}, {100, 300}}}, true},
        {"in perspective", {{{100, 120}, {300, 60}, {310, 360}, {110, 300}}}, true},
        {"upside down", {{{300, 300}, {100, 300}, {100, 100}, {300, 100}}}, true},
        {"mirrored", {{{300, 100}, {100, 100}, {100, 300}, {300, 300}}}, false},
        {"crossed", {{{100, 100}, {300, 100}, {100, 300}, {300, 300}}}, false},
        {"concave", {{{100, 100}, {300, 100}, {150, 150}, {100, 300}}}, false},
        {"too small", {{{100, 100}, {110, 100}, {110, 110}, {100, 110}}}, false},
        {"a sliver", {{{100, 100}, {500, 100}, {500, 130}, {100, 130}}}, false},
        {"one side collapsed", {{{100, 100}, {300, 100}, {300, 300}, {290, 120}}}, false},
        {"far larger than the frame",
         {{{-3000, -3000}, {3000, -3000}, {3000, 3000}, {-3000, 3000}}},
         false},
        {"not a number", {{{NAN, 100}, {300, 100}, {300, 300}, {100, 300}}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkerShape::Plausible(c.corners, {200, 200}, {640, 480}), c.plausible) << c.what;
}

TEST(MarkerShapeTest, ProjectsThePictureCornersInOrder) {
    // Doubles and then shifts by (10, 20), so the corner (100, 50) lands on (210, 120).
    const cv::Matx33d shift(2, 0, 10, 0, 2, 20, 0, 0, 1);
    const auto corners = MarkerShape::Project(shift, {100, 50});
    EXPECT_EQ(corners[0], cv::Point2f(10, 20));
    EXPECT_EQ(corners[1], cv::Point2f(210, 20));
    EXPECT_EQ(corners[2], cv::Point2f(210, 120));
    EXPECT_EQ(corners[3], cv::Point2f(10, 120));
}
