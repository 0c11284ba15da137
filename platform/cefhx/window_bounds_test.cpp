// Window properties and the bounds Chromium is sent, without a browser.
#include "platform/cefhx/window_bounds.h"

#include <gtest/gtest.h>

#include "platform/cefhx/window_messages.h"

namespace cefhx {
namespace {

// A visible window of 640x480 by default, known to Chromium as window 9. Tests that need an X
// window set xWindow themselves.
HostWindow window(int width = 640, int height = 480) {
    HostWindow w(1, rt::Value(), rt::Value(), width, height, 0);
    w.browserWindowId = 9;
    w.visible = true;
    return w;
}

// windowBounds always pushes the state command first, so this reads the state Chromium is sent.
// The result is empty only when nothing is sent, as for a withdrawn window.
std::string stateOf(const BoundsUpdate& u) {
    return u.commands.empty() ? "" : u.commands[0]["bounds"]["windowState"].asString();
}

// Sizes report only real changes, and minimising clears Maximized while remembering it in
// maximizeOnRestore for the restore.
TEST(WindowProperties, OnlyRealChangesAreHeardOfAndMinimisedAndMaximisedExcludeEachOther) {
    HostWindow w = window();
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Width, 640), 0u);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Width, 700), kSizedMessage);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Height, 300), kSizedMessage);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Maximized, true), kMaximizedMessage);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Minimized, true), kMinimizedMessage);
    EXPECT_FALSE(w.flagProperty(WindowProperty::Maximized));
    // A second minimise is no change: changeState returns 0 whenever before equals after.
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Minimized, true), 0u);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Minimized, false), kRestoredMessage);
    EXPECT_TRUE(w.flagProperty(WindowProperty::Maximized)) << "restored to the state it left";
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Maximized, false), kRestoredMessage);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Maximized, true), kMaximizedMessage);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Maximized, false), kRestoredMessage);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::FullScreen, true), kFullScreenMessage);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::FullScreen, false), kFullScreenMessage);
    // Caption falls to changeState's default case, so no notice is sent for it.
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Caption, false), 0u);
    // The maximise stored 700x300, the minimise put it back, and the restore stored it again. Each
    // trip through a desktop-sized state keeps the width set earlier.
    EXPECT_EQ(w.intProperty(WindowProperty::Width), 700);
}

// The bounds set before maximising are the ones keepNormalBounds stores, here 20,30 at 640x480.
TEST(WindowProperties, TheDesktopSizesAMaximisedWindowAndARestoreBringsItsBoundsBack) {
    HostWindow w = window(640, 480);
    w.setProperty(WindowProperty::Left, 20);
    w.setProperty(WindowProperty::Top, 30);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Maximized, true), kMaximizedMessage);
    // What the desktop made of it, as the host takes it from the X window.
    w.setProperty(WindowProperty::Left, 0);
    w.setProperty(WindowProperty::Top, 0);
    w.setProperty(WindowProperty::Width, 1600);
    w.setProperty(WindowProperty::Height, 1000);
    // Minimised and restored, it comes back maximised at the desktop's size.
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Minimized, true), kMinimizedMessage);
    // The minimise cleared Maximized, which put back the stored 20,30 at 640x480. This restore
    // sets Maximized again and stores those same bounds, not the desktop's 1600x1000.
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Minimized, false), kRestoredMessage);
    EXPECT_TRUE(w.flagProperty(WindowProperty::Maximized));
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::Maximized, false), kRestoredMessage);
    // In the normal state with a desktop, the state command comes first and the bounds second.
    const BoundsUpdate u = windowBounds(w, false, true);
    ASSERT_EQ(u.commands.size(), 2u);
    const Json::Value& bounds = u.commands[1]["bounds"];
    EXPECT_EQ(bounds["left"], 20);
    EXPECT_EQ(bounds["top"], 30);
    EXPECT_EQ(bounds["width"], 640);
    EXPECT_EQ(bounds["height"], 480);
    // Full screen and back as well.
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::FullScreen, true), kFullScreenMessage);
    // The desktop's size while full screen; leaving full screen puts back the stored 640.
    w.setProperty(WindowProperty::Width, 1600);
    EXPECT_EQ(changeWindowProperty(w, WindowProperty::FullScreen, false), kFullScreenMessage);
    EXPECT_EQ(w.intProperty(WindowProperty::Width), 640);
}

// A width of 0 must reach Chromium as 1, because windowBounds clamps each side with std::max(1,
// ...).
TEST(WindowBounds, TheNormalStateCarriesTheBoundsAndOtherStatesNone) {
    HostWindow w = window(0, 480);
    w.setProperty(WindowProperty::Left, 20);
    w.setProperty(WindowProperty::Top, 30);
    BoundsUpdate u = windowBounds(w, true, false);
    ASSERT_EQ(u.commands.size(), 2u);
    EXPECT_EQ(stateOf(u), "normal");
    EXPECT_EQ(u.commands[0]["windowId"], 9);
    const Json::Value& bounds = u.commands[1]["bounds"];
    EXPECT_EQ(bounds["left"], 20);
    EXPECT_EQ(bounds["top"], 30);
    EXPECT_EQ(bounds["width"], 1) << "never a zero size";
    EXPECT_EQ(bounds["height"], 480);
    w.setProperty(WindowProperty::Maximized, true);
    EXPECT_EQ(stateOf(windowBounds(w, true, false)), "maximized");
    // Any state other than normal returns before the bounds command, leaving only the state
    // command.
    EXPECT_EQ(windowBounds(w, true, false).commands.size(), 1u);
    w.setProperty(WindowProperty::FullScreen, true);
    // FullScreen is checked before Maximized, so it wins when both are set.
    EXPECT_EQ(stateOf(windowBounds(w, true, false)), "fullscreen");
}

// Headless, Minimized is ignored. iconify needs a minimised state, a desktop and a known X window
// all at once.
TEST(WindowBounds, MinimisingIsTheHostsHeadlessAndAlsoTheWindowManagersOnADisplay) {
    HostWindow w = window();
    w.setProperty(WindowProperty::Minimized, true);
    EXPECT_EQ(stateOf(windowBounds(w, true, false)), "normal") << "headless pages keep drawing";
    EXPECT_FALSE(windowBounds(w, true, false).iconify);
    EXPECT_EQ(stateOf(windowBounds(w, false, false)), "minimized");
    EXPECT_FALSE(windowBounds(w, false, false).iconify);
    w.xWindow = 77;
    BoundsUpdate u = windowBounds(w, false, true);
    EXPECT_EQ(stateOf(u), "minimized");
    EXPECT_TRUE(u.iconify);
    EXPECT_EQ(u.commands.size(), 1u);
}

// What the host sends as the lobby is maximised, minimised beside a game and restored.
std::vector<BoundsUpdate> replay(HostWindow& w, bool hasDesktop,
                                 std::initializer_list<std::pair<WindowProperty, bool>> changes) {
    // Each change is followed by the update it causes. browserState takes the state just sent, so
    // the next call compares against what Chromium was last told.
    std::vector<BoundsUpdate> sent;
    for (const auto& [id, on] : changes) {
        changeWindowProperty(w, id, on);
        sent.push_back(windowBounds(w, false, hasDesktop));
        w.browserState = sent.back().state;
    }
    return sent;
}

// The restore brings Maximized back through maximizeOnRestore while browserState is still
// "minimized". With a desktop and an X window, that takes the deiconify path.
TEST(WindowBounds, ARestoredWindowGetsBackTheStateItWasMinimisedFrom) {
    HostWindow w = window(1280, 846);
    w.xWindow = 77;
    std::vector<BoundsUpdate> sent = replay(w, true,
                                            {{WindowProperty::Maximized, true},
                                             {WindowProperty::Minimized, true},
                                             {WindowProperty::Minimized, false}});
    EXPECT_EQ(stateOf(sent[1]), "minimized");
    // No normal state and no bounds, which would undo the maximised state the window manager
    // keeps: the window manager maps it back, then Chromium is asked to maximise.
    const BoundsUpdate& restore = sent[2];
    EXPECT_TRUE(restore.deiconify);
    ASSERT_EQ(restore.commands.size(), 1u);
    EXPECT_EQ(stateOf(restore), "maximized");
    EXPECT_TRUE(w.flagProperty(WindowProperty::Maximized));

    // Without X Chromium restores it to normal first, then maximises it.
    HostWindow plain = window(1280, 846);
    // With no desktop, deiconify stays false, so a "normal" state command is sent before
    // "maximized".
    sent = replay(plain, false,
                  {{WindowProperty::Maximized, true},
                   {WindowProperty::Minimized, true},
                   {WindowProperty::Minimized, false}});
    EXPECT_FALSE(sent[2].deiconify);
    ASSERT_EQ(sent[2].commands.size(), 2u);
    EXPECT_EQ(stateOf(sent[2]), "normal");
    EXPECT_EQ(sent[2].commands[1]["bounds"]["windowState"], "maximized");

    // A window minimised from the normal state gets its bounds back; one un-maximised while
    // minimised comes back normal.
    HostWindow normal = window(1280, 846);
    normal.xWindow = 77;
    // Un-maximising while minimised returns 0 and clears maximizeOnRestore. The last restore
    // therefore sets Maximized false and comes back normal.
    sent = replay(normal, true,
                  {{WindowProperty::Minimized, true},
                   {WindowProperty::Minimized, false},
                   {WindowProperty::Maximized, true},
                   {WindowProperty::Minimized, true},
                   {WindowProperty::Maximized, false},
                   {WindowProperty::Minimized, false}});
    // Steps 1 and 5 are the two restores; both send the normal state with the original 1280x846.
    for (size_t i : {1u, 5u}) {
        EXPECT_FALSE(sent[i].deiconify);
        ASSERT_EQ(sent[i].commands.size(), 2u);
        EXPECT_EQ(stateOf(sent[i]), "normal");
        EXPECT_EQ(sent[i].commands[1]["bounds"]["width"], 1280);
        EXPECT_EQ(sent[i].commands[1]["bounds"]["height"], 846);
    }
    EXPECT_FALSE(normal.flagProperty(WindowProperty::Maximized));
}

// A hidden window with no desktop is minimised. With a desktop it stays normal until its X window
// is known, and is then left alone as withdrawn. Headless, hiding never minimises.
TEST(WindowBounds, HiddenWindowsAreMinimisedWithoutXAndLeftAloneOnceWithdrawn) {
    HostWindow w = window();
    w.visible = false;
    EXPECT_EQ(stateOf(windowBounds(w, false, false)), "minimized");
    // With X but the X window not yet found: normal, so it comes back at its own size.
    EXPECT_EQ(stateOf(windowBounds(w, false, true)), "normal");
    w.xWindow = 77;
    EXPECT_TRUE(windowBounds(w, false, true).commands.empty());
    EXPECT_EQ(stateOf(windowBounds(w, true, false)), "normal");
}

}  // namespace
}  // namespace cefhx
