#include "core/MarkedCache.h"

#include <gtest/gtest.h>

#include <string>

namespace ServerTests {
namespace {

using Cache = Brindle::Server::MarkedCache<std::string>;

Cache Sized(std::size_t maxBytes) {
    return Cache(maxBytes, [](const std::string& value) { return value.size(); });
}

TEST(MarkedCacheTest, ValuesLiveWhileTheirMarkIsCurrent) {
    Cache cache = Sized(100);
    cache.Put("list/en", 1, "english");
    EXPECT_EQ(cache.Find("list/en", 1), "english");
    EXPECT_FALSE(cache.Find("list/el", 1));
    // A newer mark finds nothing, and the first value made under it drops the old ones.
    EXPECT_FALSE(cache.Find("list/en", 2));
    cache.Put("list/el", 2, "greek");
    EXPECT_FALSE(cache.Find("list/en", 2));
    EXPECT_EQ(cache.Size(), 1u);
    // A value made under an older mark (by a slower request) is not kept.
    cache.Put("list/en", 1, "stale");
    EXPECT_FALSE(cache.Find("list/en", 2));
    EXPECT_FALSE(cache.Find("list/en", 1));
}

TEST(MarkedCacheTest, WeightStaysWithinItsBound) {
    Cache cache = Sized(100);
    for (int i = 0; i < 1000; ++i) {
        cache.Put("culture-" + std::to_string(i), 1, std::string(30, 'x'));
        EXPECT_LE(cache.Size(), 3u) << i;
    }
    // The newest value is always kept; one above the bound is never.
    EXPECT_TRUE(cache.Find("culture-999", 1));
    cache.Put("huge", 1, std::string(101, 'x'));
    EXPECT_FALSE(cache.Find("huge", 1));
    cache.Erase("culture-999");
    EXPECT_FALSE(cache.Find("culture-999", 1));
    for (int i = 0; i < 3; ++i) {
        cache.Put("after-erase-" + std::to_string(i), 1, std::string(30, 'x'));
    }
    EXPECT_EQ(cache.Size(), 3u);
}

} // namespace
} // namespace ServerTests
