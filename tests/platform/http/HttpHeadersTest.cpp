/*
 * Checks that HttpHeaders treats a name alike in any case when it is set, read, joined or removed.
 * One container runs through the whole test, so each step builds on the entries left by the one
 * before.
 */
#include "platform/http/HttpHeaders.h"

#include <gtest/gtest.h>

using Platform::HttpHeaders;

namespace {

TEST(HttpHeaders, NamesMatchRegardlessOfCaseAndKeepFirstPosition) {
    HttpHeaders headers;
    headers.Set("Content-Type", "text/plain");
    headers.Set("X-Trace", "1");
    headers.Set("content-type", "application/json"); // replaces in place
    ASSERT_EQ(headers.Size(), 2u);
    EXPECT_EQ(headers.Entries()[0].first, "Content-Type");
    EXPECT_EQ(headers.Entries()[0].second, "application/json");
    EXPECT_EQ(headers.Get("CONTENT-TYPE"), "application/json");
    // One letter short must find nothing: lookup compares whole names, not prefixes.
    EXPECT_FALSE(headers.Get("Content-Typ").has_value());

    headers.Append("x-trace", "2"); // repeated answer fields join
    EXPECT_EQ(headers.Get("X-Trace"), "1, 2");
    headers.Remove("X-TRACE");
    EXPECT_FALSE(headers.Has("x-trace"));
    EXPECT_EQ(headers.Size(), 1u);
}

} // namespace
