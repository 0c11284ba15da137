/*
 * Checks that ParseStallLimits takes only shorter whole-second times and keeps the defaults for
 * every malformed or too-large text.
 */
#include "updater/stall_limits.h"

#include <gtest/gtest.h>

namespace haldor {
namespace {

TEST(StallLimitsTest, TimesMayOnlyBeShortened) {
    const StallLimits lowered = ParseStallLimits("1,2");
    EXPECT_EQ(lowered.header_ms, 1000u);
    EXPECT_EQ(lowered.window_ms, 2000u);
    EXPECT_EQ(lowered.window_bytes, StallLimits::kWindowBytes);
    EXPECT_EQ(ParseStallLimits("30,60").window_ms, StallLimits::kWindowMs);

    // Each text is malformed, zero, above a default or beyond uint64, and must leave both times at
    // their defaults.
    for (const char* text : {"", "1", "1,", ",2", "0,2", "1,0", "31,2", "1,61", "1,2,3", " 1,2",
                             "1, 2", "-1,2", "1,+2", "1,2x", "99999999999999999999,2"}) {
        const StallLimits kept = ParseStallLimits(text);
        EXPECT_EQ(kept.header_ms, StallLimits::kHeaderMs) << text;
        EXPECT_EQ(kept.window_ms, StallLimits::kWindowMs) << text;
    }
}

}  // namespace
}  // namespace haldor
