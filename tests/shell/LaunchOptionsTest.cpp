/*
 * Checks how a command line is turned into launch options. Parsing gives either options or an
 * error text, so each test looks at the options first and shows the error if they are unexpectedly
 * absent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/LaunchOptions.h"

using Brindle::Framework::LaunchOptions;

namespace {

LaunchOptions::ParseResult ParseArgs(std::vector<const char*> arguments) {
    return LaunchOptions::Parse(arguments);
}

TEST(LaunchOptions, DefaultsWithoutArguments) {
    const auto result = ParseArgs({});
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_FALSE(result.options->headless);
    EXPECT_EQ(result.options->fixedDeltaTime, 0.0);
    EXPECT_TRUE(result.options->settingsFile.empty());
    EXPECT_TRUE(result.options->scriptFile.empty());
}

// A value may follow its option as the next argument or after an equals sign. The camera and
// ble-sim options have no field of their own and land in the platform map, under their names
// without the dashes.
TEST(LaunchOptions, ReadsEveryOptionInBothSpellings) {
    const auto result = ParseArgs({"--settings", "s.json", "--data-dir=/tmp/d", "--headless",
                                   "--fixed-dt", "0.02", "--script", "a.drv", "--log=out.log",
                                   "--content", "/c", "--camera", "video.mp4", "--ble-sim=r.txt"});
    ASSERT_TRUE(result.options) << result.error;
    const auto& o = *result.options;
    EXPECT_EQ(o.settingsFile, "s.json");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.fixedDeltaTime, 0.02);
    EXPECT_EQ(o.scriptFile, "a.drv");
    EXPECT_EQ(o.logFile, "out.log");
    EXPECT_EQ(o.contentDir, "/c");
    EXPECT_EQ(o.platform.at("camera"), "video.mp4");
    EXPECT_EQ(o.platform.at("ble-sim"), "r.txt");
}

// The cases cover an unknown option, missing values, a step that is zero, negative or no number, a
// value given to a plain switch, and a stray word. A step of 2 is refused although 0.02 is
// accepted above, so there is an upper limit between them.
TEST(LaunchOptions, RefusesBadCommandLines) {
    const std::vector<std::vector<const char*>> cases = {
        {"--bogus"},         {"--settings"},       {"--fixed-dt"},
        {"--fixed-dt", "0"}, {"--fixed-dt", "-1"}, {"--fixed-dt", "fast"},
        {"--fixed-dt=2"},    {"--headless=yes"},   {"stray"},
    };
    for (const auto& arguments : cases) {
        const auto result = ParseArgs(arguments);
        EXPECT_FALSE(result.options) << arguments.front();
        EXPECT_FALSE(result.error.empty()) << arguments.front();
    }
}

} // namespace
