// The host with a display at device scale 2 (Xft.dpi 192 on a 2560x1440 Xvfb with openbox):
// the program's sizes, places, regions, metrics and drags are in its device-independent pixels,
// and the X server shows them twice as large. Checked through X from a second client.
#include <gtest/gtest.h>

#include <string>

#include "platform/cefhx/headed_host_run.h"
#include "platform/cefhx/test_display.h"
#include "platform/cefhx/test_window.h"
#include "platform/cefhx/x11_desktop.h"
#include "runtime/create.h"
#include "runtime/record.h"

namespace cefhx::testing {
namespace {

using rt::Value;

// 192 dpi is twice the standard 96, so every program pixel is two X pixels, e.g. a 400-wide window
// shows as 800.
constexpr int kScreenWidth = 2560, kScreenHeight = 1440, kDpi = 192;
// Window property ids and flags as the binding sends them.
constexpr int kLeft = 5, kTop = 6, kWidth = 3, kHeight = 4, kMaximized = 12;
constexpr int kNoCaption = 512;

// Creates a captionless window, then places it through the left and top properties and shows it.
// Every size and place is given in program pixels.
rt::Ref<RecordingWindow> makeWindow(int left, int top, int width, int height) {
    rt::Ref<RecordingWindow> w = rt::create<RecordingWindow>();
    w->url = (headedRun().folder / "page.html").string();
    callHost("cef_window_create",
             {width, height, kNoCaption, w, rt::Record::of({{"isInit", false}})});
    callHost("window_set_prop", {w->handle, kLeft, left});
    callHost("window_set_prop", {w->handle, kTop, top});
    callHost("cef_window_show", {w->handle, true, true, false, true});
    return w;
}

// A unique title lets the second X client find the window among the top-level windows. Returns 0
// if it never appears, and the tests assert against that.
XWindowId clientOf(const rt::Ref<RecordingWindow>& w, const std::string& title) {
    callHost("window_set_title", {w->handle, title});
    XWindowId found = 0;
    pumpUntil([&] { return (found = headedRun().display->topLevelTitled(title)) != 0; });
    return found;
}

int prop(const rt::Ref<RecordingWindow>& w, int id) {
    return callHost("window_get_prop", {w->handle, id}).toInt();
}

XRect propBounds(const rt::Ref<RecordingWindow>& w) {
    return {prop(w, kLeft), prop(w, kTop), prop(w, kWidth), prop(w, kHeight)};
}

// Polls until the X server reports exactly r, returning false if it never does.
bool geometryIs(XWindowId x, const XRect& r) {
    return pumpUntil([&] { return headedRun().x->geometry(x) == r; });
}

TEST(HostScale, SizesPlacesRegionsAndMetricsAreTheProgramsPixels) {
    rt::Ref<RecordingWindow> w = makeWindow(100, 120, 400, 300);
    XWindowId x = clientOf(w, "scaled");
    ASSERT_NE(x, 0u);
    // The program's 100,120 400x300 is doubled on screen to 200,240 800x600, while the properties
    // still read the program's numbers.
    EXPECT_TRUE(geometryIs(x, {200, 240, 800, 600})) << headedRun().x->geometry(x).width;
    EXPECT_EQ(propBounds(w), (XRect{100, 120, 400, 300}));
    // The page lays itself out in the same pixels.
    // (once Chromium has taken the size the window was put on the screen with).
    std::string inner;
    // Polled because the page only reports 400x300 once Chromium has taken the window's size.
    EXPECT_TRUE(pumpUntil([&] {
        inner = callHost("frame_evaljavascript",
                         {w->handle, true, "", "window.innerWidth + 'x' + window.innerHeight"})
                    .toString();
        return inner == "400x300";
    })) << inner;

    // The region's edges and corners at the display's scale.
    callHost("window_setround",
             {w->handle, rt::Record::of({{"x", 0}, {"y", 0}, {"width", 401}, {"height", 301}}),
              rt::Record::of({{"width", 24}, {"height", 24}})});
    // The 401x301 region with 24x24 corners is doubled to 802x602 with 48x48 corners, against the
    // window's 800x600 on screen.
    const std::vector<XRect> expected = roundedShape(0, 0, 802, 602, 48, 48, 800, 600);
    EXPECT_TRUE(pumpUntil([&] { return headedRun().display->boundingShape(x) == expected; }));

    const XRect work = headedRun().display->workArea();
    // Metrics 0 and 1 are half the screen, 1280 and 720. 16 is half the work area's width, and 17
    // is half its height less metric 4.
    EXPECT_EQ(callHost("cef_getsystemmetrics", {0}).toInt(), kScreenWidth / 2);
    EXPECT_EQ(callHost("cef_getsystemmetrics", {1}).toInt(), kScreenHeight / 2);
    EXPECT_EQ(callHost("cef_getsystemmetrics", {16}).toInt(), work.width / 2);
    EXPECT_EQ(callHost("cef_getsystemmetrics", {17}).toInt(),
              work.height / 2 - callHost("cef_getsystemmetrics", {4}).toInt());
    callHost("cef_window_close", {w->handle});
}

TEST(HostScale, ADragMovesTheWindowAsFarAsThePointer) {
    rt::Ref<RecordingWindow> w = makeWindow(100, 120, 400, 300);
    XWindowId x = clientOf(w, "dragged");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(geometryIs(x, {200, 240, 800, 600}));
    TestDisplay& display = *headedRun().display;
    // The pointer moves 60 right and 40 down in X pixels, so the window goes from 200,240 to
    // 260,280. In program pixels that is 130,140.
    display.movePointer(500, 400);
    display.button1(true);
    callHost("window_drag", {w->handle});
    display.movePointer(530, 420);
    display.movePointer(560, 440);
    display.button1(false);
    EXPECT_TRUE(geometryIs(x, {260, 280, 800, 600})) << headedRun().x->geometry(x).x;
    EXPECT_TRUE(pumpUntil([&] { return propBounds(w) == XRect{130, 140, 400, 300}; }));
    // A later change of the program's sends the place it has now: the window stays.
    callHost("window_set_prop", {w->handle, kWidth, 420});
    EXPECT_TRUE(geometryIs(x, {260, 280, 840, 600})) << headedRun().x->geometry(x).x;
    callHost("cef_window_close", {w->handle});
}

TEST(HostScale, MaximiseAndRestoreReachOnSizeWithTheSizeOnScreen) {
    rt::Ref<RecordingWindow> w = makeWindow(100, 120, 400, 300);
    XWindowId x = clientOf(w, "maximised");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(geometryIs(x, {200, 240, 800, 600}));
    const int sizedBefore = w->count("on_size");
    // Maximising must report the work area halved in program pixels; restoring must bring back
    // 100,120 400x300 along with a new on_size.
    callHost("window_set_prop", {w->handle, kMaximized, true});
    const XRect work = headedRun().display->workArea();
    EXPECT_TRUE(pumpUntil([&] {
        return w->count("on_size") > sizedBefore && prop(w, kWidth) == work.width / 2 &&
               prop(w, kHeight) == work.height / 2;
    })) << prop(w, kWidth)
        << "x" << prop(w, kHeight);
    const int sizedMaximised = w->count("on_size");
    callHost("window_set_prop", {w->handle, kMaximized, false});
    EXPECT_TRUE(geometryIs(x, {200, 240, 800, 600}));
    EXPECT_TRUE(pumpUntil([&] {
        return w->count("on_size") > sizedMaximised && propBounds(w) == XRect{100, 120, 400, 300};
    }));
    callHost("cef_window_close", {w->handle});
}

}  // namespace
}  // namespace cefhx::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return cefhx::testing::runHeadedHost(
        "#36c",
        cefhx::testing::TestDisplay::Options{cefhx::testing::kScreenWidth,
                                             cefhx::testing::kScreenHeight, cefhx::testing::kDpi},
        [] { return RUN_ALL_TESTS(); });
}
