/*
 * Checks the parser that turns a target string into either a chain of named fields with indexes or
 * a list of object names. A leading slash selects the object form, reported through isObjectPath.
 * Malformed strings must give no result and an error text.
 */
#include <gtest/gtest.h>

#include "platform/driver/TargetPath.h"

using Platform::TargetPath;

namespace {

TEST(TargetPath, ReadsFieldChainsWithIndexes) {
    std::string error;
    const auto path = TargetPath::Parse("ProductsPanel.m_Products[0].m_DiscountButton", &error);
    ASSERT_TRUE(path) << error;
    EXPECT_FALSE(path->isObjectPath);
    ASSERT_EQ(path->segments.size(), 3u);
    EXPECT_EQ(path->segments[0].name, "ProductsPanel");
    EXPECT_TRUE(path->segments[0].indexes.empty());
    EXPECT_EQ(path->segments[1].name, "m_Products");
    // Indexes are kept as text, not converted to numbers, which lets the same list hold keys such
    // as "key two".
    EXPECT_EQ(path->segments[1].indexes, std::vector<std::string>{"0"});
    EXPECT_EQ(path->segments[2].name, "m_DiscountButton");
    EXPECT_EQ(path->text, "ProductsPanel.m_Products[0].m_DiscountButton");
}

TEST(TargetPath, ReadsNestedIndexesAndBareTypes) {
    std::string error;
    const auto nested = TargetPath::Parse("A.grid[1][key two]", &error);
    ASSERT_TRUE(nested) << error;
    ASSERT_EQ(nested->segments.size(), 2u);
    // Consecutive brackets all attach to the segment before them, in reading order, so grid[1][key
    // two] is one segment with two indexes.
    EXPECT_EQ(nested->segments[1].indexes, (std::vector<std::string>{"1", "key two"}));

    const auto bare = TargetPath::Parse("LoadingScreenManager", &error);
    ASSERT_TRUE(bare) << error;
    ASSERT_EQ(bare->segments.size(), 1u);
    EXPECT_EQ(bare->segments[0].name, "LoadingScreenManager");
}

TEST(TargetPath, ReadsObjectPaths) {
    std::string error;
    const auto path = TargetPath::Parse("/Canvas/Login Panel/Button", &error);
    ASSERT_TRUE(path) << error;
    EXPECT_TRUE(path->isObjectPath);
    // Names are split at slashes only, so the space in "Login Panel" survives, and the leading
    // slash adds no empty first name.
    EXPECT_EQ(path->objectNames, (std::vector<std::string>{"Canvas", "Login Panel", "Button"}));
}

// Covers empty names at the start, middle and end of both forms, plus brackets that are empty,
// unpaired or followed by stray text.
TEST(TargetPath, RefusesMalformedTargets) {
    for (const char* text : {"", "/", "//a", "/a/", "/a//b", "A.", ".a", "A..b", "A.b[", "A.b[]",
                             "A.b]", "A.b[0]x", "A[0"}) {
        // Declared inside the loop so that a message left by one input cannot satisfy the check
        // for the next.
        std::string error;
        EXPECT_FALSE(TargetPath::Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace
