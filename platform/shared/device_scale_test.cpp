/*
 * Checks the scale taken from sample resource texts: values over 96, blanks and a trailing
 * carriage return around them, and the last line of the name winning. Texts with a missing,
 * misnamed, malformed or out-of-range resolution must give 1.
 */
#include "platform/shared/device_scale.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DeviceScale, XftDpiOverNinetySix) {
    EXPECT_EQ(deviceScaleFromResources("Xft.dpi:\t192\n"), 2.0);
    EXPECT_EQ(deviceScaleFromResources("Xcursor.size:\t24\nXft.dpi:  144  \nXft.hinting:\t1\n"),
              1.5);
    EXPECT_EQ(deviceScaleFromResources("Xft.dpi : 120.0\r\n"), 1.25);
    // The database keeps the last value of a name.
    EXPECT_EQ(deviceScaleFromResources("Xft.dpi:\t192\nXft.dpi:\t96\n"), 1.0);
}

TEST(DeviceScale, NoUsableResolutionIsScaleOne) {
    EXPECT_EQ(deviceScaleFromResources(""), 1.0);
    EXPECT_EQ(deviceScaleFromResources("Xft.antialias:\t1\n"), 1.0);
    // Only the exact name Xft.dpi counts: "Xft.dpix" and the wildcard "*dpi" are ignored.
    EXPECT_EQ(deviceScaleFromResources("Xft.dpix:\t192\n*dpi:\t192\n"), 1.0);
    for (const char* bad :
         {"Xft.dpi:\t\n", "Xft.dpi:\tlarge\n", "Xft.dpi:\t192px\n", "Xft.dpi:\t0\n",
          "Xft.dpi:\t-192\n", "Xft.dpi:\t1e9\n", "Xft.dpi:\tnan\n", "Xft.dpi:\tinf\n", "Xft.dpi"}) {
        EXPECT_EQ(deviceScaleFromResources(bad), 1.0) << bad;
    }
}

}  // namespace
}  // namespace platform
