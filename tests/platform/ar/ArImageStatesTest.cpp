/*
 * Checks the bookkeeping that turns recognition results, which arrive in some frames only, into a
 * report for each frame. A test adds pictures, which are numbered from 0, and then feeds in frames
 * with rising times. A null pointer means that no result arrived, so tracked pictures stay
 * tracked; a result that lacks a tracked picture pauses it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ar/ArImageStates.h"
#include "platform/ar/ArTrackingState.h"

namespace {

using Platform::ArAugmentedImage;
using Platform::ArImageStates;
using Platform::ArTrackingState;

// One frame's updates as "index:State" words.
std::string Describe(const std::vector<ArAugmentedImage>& updates) {
    std::string text;
    for (const auto& image : updates)
        text += (text.empty() ? "" : " ") + std::to_string(image.index) + ":" +
                Platform::ArTrackingStateName(image.trackingState);
    return text;
}

ArImageStates::Sighting At(int index, float x) {
    ArImageStates::Sighting sighting;
    sighting.index = index;
    sighting.pose.position = {x, 0.0f, 1.0f};
    return sighting;
}

TEST(ArImageStates, APictureIsTrackedEveryFramePausedOnceWhenLostAndStoppedLater) {
    ArImageStates states(3.0, 0.0f);
    ASSERT_EQ(states.Add("first", 0.2f, 0.1f), 0);
    ASSERT_EQ(states.Add("second", 0.3f, 0.3f), 1);

    // Each frame: the recognition result that arrived (nothing = no result)
    // and what the frame reports.
    struct Frame {
        double time;
        bool result;
        std::vector<int> seen;
        const char* reported;
    };
    // Picture 1 is last seen at 0.4 and missing from the result at 0.5, so it is paused once and
    // then left out of the reports. The three seconds count from the last sighting and not from
    // the pause: at 3.3 only 2.9 have passed, at 3.4 it is stopped. A stopped picture can be
    // tracked again, as at 3.6.
    const Frame frames[] = {
        {0.0, false, {}, ""},
        {0.1, true, {}, ""},
        {0.2, true, {1}, "1:Tracking"},
        {0.3, false, {}, "1:Tracking"}, // no new result: still tracking
        {0.4, true, {0, 1}, "0:Tracking 1:Tracking"},
        {0.5, true, {0}, "0:Tracking 1:Paused"},
        {0.6, true, {0}, "0:Tracking"},
        {3.3, true, {0}, "0:Tracking"},
        {3.4, true, {0}, "0:Tracking 1:Stopped"}, // three seconds after 0.4
        {3.5, true, {}, "0:Paused"},
        {3.6, true, {1}, "1:Tracking"},
    };
    std::vector<ArAugmentedImage> updates;
    for (const Frame& frame : frames) {
        std::vector<ArImageStates::Sighting> seen;
        for (int index : frame.seen)
            seen.push_back(At(index, 0.0f));
        // The same updates list serves all frames, so a call must replace its contents and not add
        // to them.
        states.Frame(frame.time, frame.result ? &seen : nullptr, updates);
        EXPECT_EQ(Describe(updates), frame.reported) << "at " << frame.time;
    }
    EXPECT_EQ(states.Image(0).name, "first");
    EXPECT_FLOAT_EQ(states.Image(0).extentX, 0.2f);
    EXPECT_FLOAT_EQ(states.Image(0).extentZ, 0.1f);
}

TEST(ArImageStates, APausedPictureKeepsItsLastPoseAndPosesAreSmoothedWhileTracked) {
    ArImageStates states(3.0, 0.5f);
    states.Add("picture", 0.2f, 0.2f);
    std::vector<ArAugmentedImage> updates;
    std::vector<ArImageStates::Sighting> seen{At(0, 1.0f)};
    states.Frame(0.0, &seen, updates);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_FLOAT_EQ(updates[0].centerPose.position.x, 1.0f); // first sight: as measured
    // A smoothing of 0.5 goes half way from the old position to the new one: 1.0 + (2.0 - 1.0) *
    // 0.5 = 1.5.
    seen = {At(0, 2.0f)};
    states.Frame(0.1, &seen, updates);
    EXPECT_FLOAT_EQ(updates[0].centerPose.position.x, 1.5f);
    // The pointer passed is still not null, so the empty list counts as a result that saw nothing.
    seen.clear();
    states.Frame(0.2, &seen, updates);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].trackingState, ArTrackingState::Paused);
    EXPECT_FLOAT_EQ(updates[0].centerPose.position.x, 1.5f);
    // Smoothing on from the paused pose would give 1.5 + (4.0 - 1.5) * 0.5 = 2.75, so 4.0 shows
    // that it starts afresh.
    seen = {At(0, 4.0f)};
    states.Frame(0.3, &seen, updates);
    EXPECT_FLOAT_EQ(updates[0].centerPose.position.x, 4.0f); // found again: no glide
}

} // namespace
