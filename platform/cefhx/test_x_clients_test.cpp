/*
 * Tests XClients against the shared Xvfb. The fixture's own connection d_ plays both the windows'
 * client and the window manager: it makes windows and writes WM_STATE, _NET_WM_NAME and
 * _NET_CLIENT_LIST directly, while an XClients on a second connection reads them back. Every
 * helper syncs, so a change is on the server before the reader looks. The teardown deletes the
 * client list so that one test's list does not reach the next on the shared server.
 */
#include "platform/cefhx/test_x_clients.h"

#include <gtest/gtest.h>
// After gtest's headers, which use names Xlib defines as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/shared/x11_test_server.h"

namespace cefhx::testing {
namespace {

// A second client on the test's own Xvfb, playing the windows and the window manager.
class XClientsTest : public ::testing::Test {
protected:
    XClientsTest() {
        // Puts the shared server's name in DISPLAY, which each XClients("the test") then opens as
        // its own connection.
        platform::test::sharedXvfb().exportDisplay();
        d_ = XOpenDisplay(platform::test::sharedXvfb().display().c_str());
        if (!d_) throw std::runtime_error("no display for the X clients test");
    }
    ~XClientsTest() override {
        // A list left on the shared root would switch topLevel() in later tests to its managed
        // mode.
        XDeleteProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_CLIENT_LIST", False));
        XCloseDisplay(d_);
    }

    Window make(Window parent = 0) {
        const Window w =
            XCreateSimpleWindow(d_, parent ? parent : DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
        // The window exists on the server before another connection looks for it.
        XSync(d_, False);
        return w;
    }
    void setTitle(Window w, const std::string& title) {
        XChangeProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False),
                        XInternAtom(d_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XSync(d_, False);
    }
    void setState(Window w, long state) {
        const Atom wmState = XInternAtom(d_, "WM_STATE", False);
        // WM_STATE holds two 32-bit items, the state and an icon window (here 0); format-32 data
        // goes to Xlib as longs.
        const long value[2] = {state, 0};
        XChangeProperty(d_, w, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
        XSync(d_, False);
    }
    void setClientList(const std::vector<Window>& clients) {
        // Format-32 data goes to Xlib as an array of long.
        std::vector<long> items(clients.begin(), clients.end());
        XChangeProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_CLIENT_LIST", False),
                        XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        XSync(d_, False);
    }
    // The next event the reader's connection has, waiting for it.
    static XEvent next(XClients& x) {
        // Waits up to ten seconds; an event that does not come is reported as a failure.
        EXPECT_TRUE(x.waitForEvents(10000));
        XEvent e{};
        XNextEvent(static_cast<Display*>(x.display()), &e);
        return e;
    }

    Display* d_ = nullptr;
};

TEST_F(XClientsTest, StatesAndTitlesReadAsSetAndAsNoneOnceTheWindowIsGone) {
    XClients x("the test");
    const Window w = make();
    // A fresh window has no WM_STATE, so it reads as withdrawn and its title as empty.
    EXPECT_EQ(x.wmState(w), XClients::kWithdrawn);
    EXPECT_EQ(x.title(w), "");
    setState(w, XClients::kIconic);
    // Non-ASCII bytes check that the title comes back as the exact bytes set, not cut at the first
    // high byte.
    setTitle(w, "\xE7\x99\xBB\xE5\xBD\x95 with a title");
    EXPECT_EQ(x.wmState(w), XClients::kIconic);
    EXPECT_EQ(x.title(w), "\xE7\x99\xBB\xE5\xBD\x95 with a title");
    // WM_STATE says nothing of mapping: the window is not mapped yet, so it is not viewable.
    EXPECT_FALSE(x.viewable(w));
    XMapWindow(d_, w);
    XSync(d_, False);
    EXPECT_TRUE(x.viewable(w));
    XDestroyWindow(d_, w);
    XSync(d_, False);
    // Once destroyed, every read falls back to withdrawn, empty and not viewable instead of
    // failing.
    EXPECT_EQ(x.wmState(w), XClients::kWithdrawn);
    EXPECT_EQ(x.title(w), "");
    EXPECT_FALSE(x.viewable(w));
}

TEST_F(XClientsTest, TopLevelListsTheManagersClientsFirstThenWhatItDoesNotManage) {
    XClients x("the test");
    const Window frame = make();
    const Window client = make(frame);
    const Window menu = make();
    setTitle(client, "same");
    setTitle(menu, "same");
    // No window manager's list: the root's children and the clients in their frames.
    std::vector<XWindowId> all = x.topLevel();
    EXPECT_EQ(std::count(all.begin(), all.end(), client), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), menu), 1);
    // client wins because frame, made before menu, is lower in the stacking order XQueryTree lists
    // bottom first, and frame's children follow it at once.
    EXPECT_EQ(x.topLevelTitled("same"), client);
    // With one: its clients first, then the root's children it does not list, not what lies
    // inside them.
    setClientList({menu});
    all = x.topLevel();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), menu);
    EXPECT_EQ(std::count(all.begin(), all.end(), menu), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), frame), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), client), 0);
    EXPECT_EQ(x.topLevelTitled("same"), menu);
    // A title must match whole; a prefix finds nothing.
    EXPECT_EQ(x.topLevelTitled("sam"), 0u);
    for (Window w : {client, frame, menu}) XDestroyWindow(d_, w);
}

TEST_F(XClientsTest, EventsTellOfNewTopLevelWindowsAndTheirStateAndTitle) {
    XClients x("the test");
    // Only the root's substructure is followed, so the first event is the creation of w.
    x.follow(x.root(), SubstructureNotifyMask);
    const Window w = make();
    XEvent e = next(x);
    EXPECT_EQ(x.madeTopLevel(&e), w);
    // A window inside it is none; nor is an event of another kind.
    x.follow(w, PropertyChangeMask | SubstructureNotifyMask);
    const Window inner = make(w);
    e = next(x);
    EXPECT_EQ(e.type, CreateNotify);
    EXPECT_EQ(x.madeTopLevel(&e), 0u);
    EXPECT_FALSE(x.isStateChange(&e));
    setTitle(w, "titled");
    e = next(x);
    EXPECT_TRUE(x.isTitleChange(&e));
    EXPECT_FALSE(x.isStateChange(&e));
    EXPECT_EQ(x.madeTopLevel(&e), 0u);
    setState(w, XClients::kNormal);
    e = next(x);
    EXPECT_TRUE(x.isStateChange(&e));
    EXPECT_FALSE(x.isTitleChange(&e));
    // Nothing more came.
    EXPECT_FALSE(x.waitForEvents(0));
    XDestroyWindow(d_, inner);
    XDestroyWindow(d_, w);
    XSync(d_, False);
}

TEST_F(XClientsTest, ABorrowedConnectionStaysTheCallers) {
    {
        // Borrows d_; leaving this block must not close it.
        XClients x(static_cast<void*>(d_));
        EXPECT_EQ(x.display(), d_);
        EXPECT_EQ(x.root(), DefaultRootWindow(d_));
    }
    // Still open: a round trip works.
    const Window w = make();
    EXPECT_NE(w, 0u);
    XDestroyWindow(d_, w);
}

TEST(XClientsOpen, NamesTheReaderAndTheDisplayItCannotOpen) {
    const char* was = getenv("DISPLAY");
    const std::string saved = was ? was : "";
    // A display number with no server expected behind it, so the open fails and the message names
    // both the reader and the display.
    setenv("DISPLAY", ":4999", 1);
    try {
        XClients x("the screen log");
        ADD_FAILURE() << "opened :4999";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the screen log cannot open the display :4999");
    }
    unsetenv("DISPLAY");
    // With DISPLAY unset the constructor throws without trying to open any display.
    EXPECT_THROW(XClients("the watch"), std::runtime_error);
    // Restores the caller's DISPLAY; one that was unset stays unset.
    if (was) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace cefhx::testing
