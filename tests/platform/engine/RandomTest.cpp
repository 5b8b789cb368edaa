/*
 * Checks that equal seeds give equal sequences and that ranges respect their bounds. Integer
 * ranges leave out the upper bound, while float ranges may reach it.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Random.h"

namespace EngineTests {
namespace {

TEST(Random, ASeedRepeatsItsSequence) {
    Engine::Random a(42), b(42), c(43);
    std::vector<float> first, second, third;
    for (int i = 0; i < 20; ++i) {
        first.push_back(a.Value());
        second.push_back(b.Value());
        third.push_back(c.Value());
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    // Seeding again after 20 draws goes back to the first value of the sequence.
    a.Seed(42);
    EXPECT_EQ(a.Value(), first.front());
}

TEST(Random, RangesStayInsideTheirBounds) {
    Engine::Random random(7);
    std::set<int> seen;
    // With 2000 draws over five integers, missing one is practically impossible, and the fixed
    // seed makes each run alike.
    for (int i = 0; i < 2000; ++i) {
        int n = random.Range(3, 8);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 8);
        seen.insert(n);
        float f = random.Range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
        float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_EQ(seen.size(), 5u); // every value of [3, 8) turns up
    // An empty or reversed integer range gives its first argument, while reversed float bounds act
    // as if swapped.
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, 2), 5);
    float swapped = random.Range(2.0f, -2.0f);
    EXPECT_GE(swapped, -2.0f);
    EXPECT_LE(swapped, 2.0f);
}

} // namespace
} // namespace EngineTests
