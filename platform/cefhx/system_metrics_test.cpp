#include "platform/cefhx/system_metrics.h"

#include <gtest/gtest.h>

namespace cefhx {
namespace {

TEST(SystemMetrics, ScreenAndWorkAreaFollowTheScreenGiven) {
    // A 1280x720 screen with a 30 px panel: the screen is the screen, the full-screen client
    // area is the work area's (less a caption), so windows the program sizes and centres by it
    // stay off the panel.
    const MetricsScreen screen{1280, 720, 1280, 690};
    EXPECT_EQ(systemMetric(0, screen), 1280);
    EXPECT_EQ(systemMetric(1, screen), 720);
    EXPECT_EQ(systemMetric(16, screen), 1280);
    EXPECT_EQ(systemMetric(17, screen), 690 - systemMetric(4, screen));
    EXPECT_EQ(systemMetric(61, screen), 1280);
    EXPECT_EQ(systemMetric(62, screen), 690);
}

TEST(SystemMetrics, UnknownIndicesAnswerZero) {
    const MetricsScreen screen{1600, 900, 1600, 900};
    EXPECT_EQ(systemMetric(9999, screen), 0);
    EXPECT_EQ(systemMetric(-1, screen), 0);
}

}  // namespace
}  // namespace cefhx
