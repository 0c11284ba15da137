// The host with a display: Chromium headed on a private Xvfb with openbox, started by the test.
// What the program's windows are is checked through X from a second client, never through the
// host: which windows are viewable, their client areas, decorations, focus and shape, and a drag
// played with XTest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/cefhx/headed_host_run.h"
#include "platform/cefhx/host_contract.h"
#include "platform/cefhx/test_display.h"
#include "platform/cefhx/test_screen_log.h"
#include "platform/cefhx/test_window.h"
#include "platform/cefhx/window_identity.h"
#include "platform/cefhx/x11_desktop.h"
#include "runtime/create.h"
#include "runtime/function.h"
#include "runtime/record.h"

namespace cefhx::testing {
namespace {

namespace fs = std::filesystem;
using rt::Value;

// The run's folder, display and the test's own look at the screen.
const fs::path& g_folder = headedRun().folder;
TestDisplay*& g_display = headedRun().display;
std::unique_ptr<X11Desktop>& g_x = headedRun().x;

// Window property ids and flags as the binding sends them.
constexpr int kLeft = 5, kTop = 6, kWidth = 3, kHeight = 4;
constexpr int kNoCaption = 512;

rt::Ref<RecordingWindow> makeWindow(int width, int height, int flags) {
    rt::Ref<RecordingWindow> w = rt::create<RecordingWindow>();
    w->url = (g_folder / "page.html").string();
    callHost("cef_window_create", {width, height, flags, w, rt::Record::of({{"isInit", false}})});
    return w;
}

// The window's X window, found through X by the native title the test gives it.
XWindowId clientOf(const rt::Ref<RecordingWindow>& w, const std::string& title) {
    callHost("window_set_title", {w->handle, title});
    XWindowId found = 0;
    pumpUntil([&] { return (found = g_display->topLevelTitled(title)) != 0; });
    return found;
}

void show(const rt::Ref<RecordingWindow>& w, bool visible) {
    callHost("cef_window_show", {w->handle, visible, true, false, true});
}

void closeWindow(const rt::Ref<RecordingWindow>& w) {
    w->allowClose = true;
    callHost("cef_window_close", {w->handle});
}

bool viewableIs(XWindowId x, bool on) {
    return pumpUntil([&] { return g_x->viewable(x) == on; });
}

bool sizeIs(XWindowId x, int width, int height) {
    return pumpUntil([&] {
        XRect r = g_x->geometry(x);
        return r.width == width && r.height == height;
    });
}

std::vector<XWindowId> viewable() {
    std::vector<XWindowId> list = g_display->viewableClients();
    std::sort(list.begin(), list.end());
    return list;
}

TEST(HostDesktop, ApplicationWindowsShowTheirPageAtTheAskedSizeAndNothingElse) {
    // Chromium runs, yet no window shows before the program opens one.
    EXPECT_TRUE(viewable().empty());
    rt::Ref<RecordingWindow> w = makeWindow(500, 300, 0);
    show(w, true);
    XWindowId x = clientOf(w, "sized window");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(viewableIs(x, true));
    ASSERT_TRUE(sizeIs(x, 500, 300));
    // The client area is the page: no tab strip, address bar or info bar above it.
    EXPECT_EQ(callHost("frame_evaljavascript",
                       {w->handle, true, "", "window.innerWidth + 'x' + window.innerHeight"})
                  .toString(),
              "500x300");
    EXPECT_TRUE(pumpUntil([&] { return viewable() == std::vector<XWindowId>{x}; }));
    // A window with a caption gets the window manager's frame around that area.
    std::vector<long> frame = g_display->frameExtents(x);
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_GT(frame[2], 0);
    EXPECT_TRUE(pumpUntil([&] { return g_display->activeWindow() == x; }));
    closeWindow(w);
    EXPECT_TRUE(pumpUntil([&] { return viewable().empty(); }));
}

// A window on a page of the run's folder with that title (none when empty).
rt::Ref<RecordingWindow> makeWindowOn(const std::string& file, const std::string& title, int width,
                                      int height) {
    std::ofstream(g_folder / file)
        << "<!doctype html>" << (title.empty() ? "" : "<title>" + title + "</title>")
        << "<body style='margin:0'>" << file;
    rt::Ref<RecordingWindow> w = rt::create<RecordingWindow>();
    w->url = (g_folder / file).string();
    callHost("cef_window_create", {width, height, 0, w, rt::Record::of({{"isInit", false}})});
    return w;
}

// The one window the host put on screen whose title is `title`, once there is one. Chromium's
// own first map, before the host withdrew the window, does not count: the host titles a new
// window with the program's name before it is even mapped.
XWindowId onScreenTitled(ScreenLog& log, const std::string& title) {
    XWindowId found = 0;
    pumpUntil([&] {
        log.update(0);
        std::vector<XWindowId> on;
        for (const ScreenLog::Showing& s : log.showings()) {
            if (s.onScreen() && !s.beforeWithdrawn && !s.titles.empty() &&
                s.titles.back() == title) {
                on.push_back(s.window);
            }
        }
        found = on.size() == 1 ? on[0] : 0;
        return found != 0;
    });
    return found;
}

// What the screen showed of windows the host had put on it: none under a page's address.
// (Chromium's own first map, before the host withdraws the window, is left out.)
void expectNoAddressTitles(const ScreenLog& log) {
    for (const ScreenLog::Showing& s : log.showings()) {
        if (s.beforeWithdrawn) continue;
        for (const std::string& t : s.titles) EXPECT_FALSE(addressLikeTitle(t)) << t;
    }
}

TEST(HostDesktop, AShownWindowCarriesItsPagesTitleOrTheProgramsNameFromItsFirstMoment) {
    ScreenLog log;
    rt::Ref<RecordingWindow> titled = makeWindowOn("titled.html", "Titled page", 300, 200);
    rt::Ref<RecordingWindow> untitled = makeWindowOn("untitled.html", "", 320, 220);
    show(titled, true);
    show(untitled, true);
    EXPECT_NE(onScreenTitled(log, "Titled page"), 0u);
    const XWindowId x = onScreenTitled(log, kProgramClass);
    ASSERT_NE(x, 0u);
    expectNoAddressTitles(log);
    // A title the page takes later is the window's; one it drops gives the program's name back.
    callHost("frame_evaljavascript",
             {untitled->handle, true, "", "document.title = 'Named later'"});
    EXPECT_EQ(onScreenTitled(log, "Named later"), x);
    callHost("frame_evaljavascript", {untitled->handle, true, "", "document.title = ''"});
    EXPECT_EQ(onScreenTitled(log, kProgramClass), x);
    for (auto& w : {titled, untitled}) closeWindow(w);
}

// _NET_WM_ICON of the folder's icon file: both images, as the window manager reads them.
std::vector<uint32_t> programIcon() {
    std::vector<uint32_t> value;
    for (int side : {16, 32}) {
        value.push_back(side);
        value.push_back(side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) value.push_back(testIconPixel(x, y));
        }
    }
    return value;
}

TEST(HostDesktop, EveryWindowShowsTheProgramsIconOnceItsPageHasLoaded) {
    // One shown at once, one made hidden and shown later, as the lobby is.
    rt::Ref<RecordingWindow> shown = makeWindow(300, 200, 0);
    rt::Ref<RecordingWindow> later = makeWindow(300, 200, 0);
    for (auto& w : {shown, later}) {
        callHost("browser_seteventhandle",
                 {w->handle, static_cast<int>(BrowserEvent::LoadEnd), true});
    }
    show(shown, true);
    XWindowId xs = clientOf(shown, "shown at once");
    XWindowId xl = clientOf(later, "shown later");
    ASSERT_NE(xs, 0u);
    ASSERT_NE(xl, 0u);
    ASSERT_TRUE(viewableIs(xs, true));
    show(later, true);
    ASSERT_TRUE(viewableIs(xl, true));
    // The browser sets an icon of its own once a page has loaded: the program's stays.
    for (auto& w : {shown, later}) {
        ASSERT_TRUE(pumpUntil(
            [&] { return w->has("onLoadEnd file://" + (g_folder / "page.html").string()); }));
    }
    const std::vector<uint32_t> icon = programIcon();

    EXPECT_TRUE(pumpUntil([&] { return g_display->netWmIcon(xs) == icon; }))
        << g_display->netWmIcon(xs).size() << " cardinals";
    EXPECT_TRUE(pumpUntil([&] { return g_display->netWmIcon(xl) == icon; }))
        << g_display->netWmIcon(xl).size() << " cardinals";
    for (auto& w : {shown, later}) closeWindow(w);
}

TEST(HostDesktop, HiddenWindowsAreWithdrawnAndShownOnesComeBackRaisedAndFocused) {
    rt::Ref<RecordingWindow> a = makeWindow(300, 200, 0);
    rt::Ref<RecordingWindow> b = makeWindow(320, 220, 0);
    // Made hidden and never shown yet, as the lobby is while the player logs in.
    rt::Ref<RecordingWindow> later = makeWindow(340, 240, 0);
    show(a, true);
    show(b, true);
    XWindowId xa = clientOf(a, "window a");
    XWindowId xb = clientOf(b, "window b");
    XWindowId xl = clientOf(later, "window later");
    ASSERT_NE(xa, 0u);
    ASSERT_NE(xb, 0u);
    ASSERT_NE(xl, 0u);
    ASSERT_TRUE(viewableIs(xa, true));
    ASSERT_TRUE(viewableIs(xb, true));
    EXPECT_TRUE(viewableIs(xl, false));

    show(a, false);
    EXPECT_TRUE(viewableIs(xa, false));
    EXPECT_TRUE(pumpUntil([&] { return viewable() == std::vector<XWindowId>{xb}; }));
    show(a, true);
    EXPECT_TRUE(viewableIs(xa, true));
    EXPECT_TRUE(pumpUntil([&] { return g_display->activeWindow() == xa; }));

    show(later, true);
    EXPECT_TRUE(viewableIs(xl, true));
    EXPECT_TRUE(sizeIs(xl, 340, 240));
    EXPECT_TRUE(pumpUntil([&] { return g_display->activeWindow() == xl; }));
    std::vector<std::string> state = g_display->netWmState(xl);
    EXPECT_EQ(std::count(state.begin(), state.end(), "_NET_WM_STATE_HIDDEN"), 0);
    for (auto& w : {a, b, later}) closeWindow(w);
}

TEST(HostDesktop, FramelessWindowsHaveNoDecorationsAndRoundedOnesReportTheirShape) {
    rt::Ref<RecordingWindow> w = makeWindow(400, 260, kNoCaption);
    show(w, true);
    XWindowId x = clientOf(w, "frameless");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(sizeIs(x, 400, 260));
    EXPECT_TRUE(pumpUntil([&] {
        std::vector<long> frame = g_display->frameExtents(x);
        return frame.size() == 4 && frame == std::vector<long>{0, 0, 0, 0};
    }));

    callHost("window_setround",
             {w->handle, rt::Record::of({{"x", 0}, {"y", 0}, {"width", 401}, {"height", 261}}),
              rt::Record::of({{"width", 24}, {"height", 24}})});
    const std::vector<XRect> expected = roundedShape(0, 0, 401, 261, 24, 24, 400, 260);
    // Chromium sets shapes of its own now and then; the host puts the window's back.
    std::vector<XRect> shape;
    ASSERT_TRUE(pumpUntil([&] { return (shape = g_x->shape(x)) == expected; }));
    // The corners are cut, the middle rows are whole.
    EXPECT_GT(shape.front().x, 0);
    EXPECT_EQ(shape.front().y, 0);
    bool fullRow = std::any_of(shape.begin(), shape.end(), [](const XRect& r) {
        return r.x == 0 && r.width == 400 && r.y <= 130 && r.y + r.height > 130;
    });
    EXPECT_TRUE(fullRow);
    closeWindow(w);
}

TEST(HostDesktop, AnOwnedWindowIsAModalDialogOfItsOwner) {
    rt::Ref<RecordingWindow> owner = makeWindow(500, 400, 0);
    rt::Ref<RecordingWindow> box = makeWindow(260, 120, kNoCaption);
    // Owned before either X window is known: the hints follow once both are.
    callHost("window_set_owner", {box->handle, owner->handle});
    show(owner, true);
    show(box, true);
    XWindowId xo = clientOf(owner, "owner");
    XWindowId xb = clientOf(box, "box");
    ASSERT_NE(xo, 0u);
    ASSERT_NE(xb, 0u);
    EXPECT_TRUE(pumpUntil([&] { return g_display->transientFor(xb) == xo; }));
    EXPECT_TRUE(pumpUntil([&] {
        std::vector<std::string> state = g_display->netWmState(xb);
        return std::count(state.begin(), state.end(), "_NET_WM_STATE_MODAL") == 1;
    }));
    EXPECT_TRUE(sizeIs(xb, 260, 120));
    EXPECT_TRUE(pumpUntil([&] { return g_display->activeWindow() == xb; }));
    closeWindow(box);
    closeWindow(owner);
}

// The window manager's close (Alt+F4, the frame's button, wmctrl -c) goes to Chromium, whose
// page asks to stay: the program's on_close decides while the page still runs and can answer it.
TEST(HostDesktop, AWindowClosedFromTheDesktopAsksOnCloseWhileItsPageRuns) {
    rt::Ref<RecordingWindow> w = makeWindow(320, 200, 0);
    show(w, true);
    // A title of its own on every run: a window of an earlier run may not be gone yet.
    static int runs = 0;
    XWindowId x = clientOf(w, "closed from the desktop " + std::to_string(++runs));
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(viewableIs(x, true));
    const auto eval = [&](const std::string& script) {
        return callHost("frame_evaljavascript", {w->handle, true, "", script}).toString();
    };
    ASSERT_EQ(eval("window.before = 'kept'"), "kept");
    std::string answered;
    w->onClose = [&] { answered = eval("window.before"); };
    w->allowClose = false;
    g_display->askToClose(x);
    ASSERT_TRUE(pumpUntil([&] { return w->has("on_close"); }));
    EXPECT_EQ(answered, "kept") << "the page answers on_close";
    // Kept: the same page on the same X window, left as on_close left it.
    EXPECT_FALSE(w->has("on_destroy"));
    EXPECT_EQ(w->count("onAfterCreated"), 1);
    EXPECT_TRUE(g_x->viewable(x));
    EXPECT_EQ(eval("window.before"), "kept");

    // The page's own navigations and the program's reload leave without asking anybody.
    w->onClose = nullptr;
    eval("location.href = location.pathname + '?next'");
    ASSERT_TRUE(pumpUntil([&] { return eval("location.search") == "?next"; }));
    ASSERT_EQ(eval("window.before = 'again'"), "again");
    callHost("browser_reload", {w->handle, false});
    ASSERT_TRUE(pumpUntil([&] { return eval("String(window.before)") == "undefined"; }));
    EXPECT_EQ(w->count("on_close"), 1);

    // Now it lets the window go: on_close, then on_destroy, and the window is gone.
    w->allowClose = true;
    g_display->askToClose(x);
    EXPECT_TRUE(pumpUntil([&] { return w->has("on_destroy"); }));
    EXPECT_EQ(w->count("on_close"), 2);
    EXPECT_TRUE(pumpUntil([&] { return viewable().empty(); }));
}

TEST(HostDesktop, ADragMovesTheWindowByThePointersDistanceAndAnEdgeSizesIt) {
    rt::Ref<RecordingWindow> w = makeWindow(400, 300, kNoCaption);
    callHost("window_set_prop", {w->handle, kLeft, 100});
    callHost("window_set_prop", {w->handle, kTop, 120});
    show(w, true);
    XWindowId x = clientOf(w, "dragged");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(pumpUntil([&] { return g_x->geometry(x) == XRect{100, 120, 400, 300}; }));

    // The press lands on the page, which asks the host to move its window.
    g_display->movePointer(300, 250);
    g_display->button1(true);
    callHost("window_drag", {w->handle});
    g_display->movePointer(330, 260);
    g_display->movePointer(345, 290);
    g_display->button1(false);
    EXPECT_TRUE(pumpUntil([&] {
        return g_x->geometry(x) == XRect{145, 160, 400, 300};
    })) << g_x->geometry(x).x
        << "," << g_x->geometry(x).y;
    EXPECT_TRUE(pumpUntil([&] {
        return callHost("window_get_prop", {w->handle, kLeft}).toInt() == 145 &&
               callHost("window_get_prop", {w->handle, kTop}).toInt() == 160;
    }));

    // From the bottom-right edge (code 8) the same gesture sizes the window instead.
    g_display->movePointer(540, 455);
    g_display->button1(true);
    callHost("window_resize", {w->handle, 8});
    g_display->movePointer(590, 495);
    g_display->button1(false);
    EXPECT_TRUE(pumpUntil([&] { return g_x->geometry(x) == XRect{145, 160, 450, 340}; }));
    EXPECT_TRUE(pumpUntil([&] {
        return w->has("on_size") &&
               callHost("window_get_prop", {w->handle, kWidth}).toInt() == 450 &&
               callHost("window_get_prop", {w->handle, kHeight}).toInt() == 340;
    }));
    // Without the button held there is nothing to follow: the call changes nothing.
    callHost("window_drag", {w->handle});
    g_display->movePointer(100, 100);
    EXPECT_EQ(g_x->geometry(x), (XRect{145, 160, 450, 340}));
    closeWindow(w);
}

}  // namespace
}  // namespace cefhx::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return cefhx::testing::runHeadedHost("#36c", [] { return RUN_ALL_TESTS(); });
}
