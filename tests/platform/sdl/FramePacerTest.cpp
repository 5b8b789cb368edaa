/*
 * Drives the frame pacer with clock values in seconds written into the tests, so nothing here
 * sleeps. The parameterised cases check which period Configure picks from target rate, vsync and
 * display refresh. The others report frame starts with FrameStarted and compare the wait that
 * Delay gives against a deadline worked out by hand.
 */
#include <gtest/gtest.h>

#include "platform/sdl/FramePacer.h"

using Platform::FramePacer;

namespace {

struct PeriodCase {
    const char* name;
    // A target of -1 means no wished rate, and a refresh of 0 an unknown display rate.
    int target;
    bool vsync;
    int refresh;
    // Seconds per frame; 0.0 means the pacer adds no wait because the swap sets the rate.
    double period;

    friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
};

class FramePacerPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(FramePacerPeriodTest, ChoosesSleepPacingOnlyWhereTheSwapDoesNot) {
    FramePacer pacer;
    pacer.Configure(GetParam().target, GetParam().vsync, GetParam().refresh);
    EXPECT_DOUBLE_EQ(pacer.Period(), GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramePacerPeriodTest,
    ::testing::Values(PeriodCase{"VsyncNoTarget", -1, true, 60, 0.0},
                      PeriodCase{"VsyncTargetAtDisplayRate", 60, true, 60, 0.0},
                      PeriodCase{"VsyncTargetNearDisplayRate", 59, true, 60, 0.0},
                      PeriodCase{"VsyncTargetAboveDisplayRate", 120, true, 60, 0.0},
                      PeriodCase{"VsyncLowerTarget", 30, true, 60, 1.0 / 30},
                      PeriodCase{"VsyncUnknownRefresh", 30, true, 0, 1.0 / 30},
                      PeriodCase{"NoVsyncTarget", 30, false, 60, 1.0 / 30},
                      PeriodCase{"NoVsyncNoTargetUsesTheDisplay", -1, false, 75, 1.0 / 75},
                      PeriodCase{"NoVsyncNothingKnown", -1, false, 0, 1.0 / 60}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(FramePacerTest, WaitsForTheDeadlineAndKeepsASteadySchedule) {
    FramePacer pacer;
    pacer.Configure(50, false, 0);            // 20 ms frames
    EXPECT_DOUBLE_EQ(pacer.Delay(10.0), 0.0); // nothing scheduled yet
    pacer.FrameStarted(10.0);
    EXPECT_NEAR(pacer.Delay(10.005), 0.015, 1e-9);
    EXPECT_DOUBLE_EQ(pacer.Delay(10.030), 0.0); // already late

    // A frame that started a little late keeps the old grid, so the average
    // rate holds.
    pacer.FrameStarted(10.021);
    // The deadline moves from 10.020 to 10.040, leaving 0.019; counting from the late start would
    // give 0.020.
    EXPECT_NEAR(pacer.Delay(10.021), 0.019, 1e-9);
}

TEST(FramePacerTest, AFrameMoreThanAPeriodLateStartsAFreshSchedule) {
    FramePacer pacer;
    pacer.Configure(50, false, 0);
    pacer.FrameStarted(0.0);
    pacer.FrameStarted(1.0); // a one-second stall
    // No burst of catch-up frames: the next one is a whole period away.
    EXPECT_NEAR(pacer.Delay(1.0), 0.020, 1e-9);
}

TEST(FramePacerTest, ChangingTheRateDropsTheOldSchedule) {
    FramePacer pacer;
    pacer.Configure(10, false, 0);
    pacer.FrameStarted(0.0);
    pacer.Configure(50, false, 0);
    // Had the 10 fps schedule survived, its deadline of 0.1 would give a wait of 0.09 here.
    EXPECT_DOUBLE_EQ(pacer.Delay(0.01), 0.0);
    pacer.Configure(60, true, 60);
    pacer.FrameStarted(0.02);
    EXPECT_DOUBLE_EQ(pacer.Delay(0.02), 0.0); // the swap paces it
}

} // namespace
