// The windows' identity under window managers with taskbars (fluxbox, icewm), each on a private
// X server of its own: the class and the program's icon, and boxes and menus as dialog and
// popup-menu windows of their owner that the window manager keeps off its taskbar, whether they
// were set up before their mapping or while mapped (as the host finds Chromium's windows).
#include "platform/cefhx/window_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared/x11_test_server.h"
#include "runtime/test_folder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace cefhx {
namespace {

class WindowIdentity : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        server_ = std::make_unique<platform::test::XvfbServer>();
        server_->exportDisplay();
        d_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(d_, nullptr);
        XSelectInput(d_, DefaultRootWindow(d_), PropertyChangeMask);
        XSync(d_, False);
        // A home of its own: both write their settings there on their first start.
        windowManager_.start(GetParam(),
                             {"/bin/bash", "-c",
                              "echo started >&{fd}; HOME=" + home_.path() + " exec " + GetParam()});
        // The window manager runs once it has announced itself on the root window.
        while (atoms(DefaultRootWindow(d_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
            XEvent e;
            XNextEvent(d_, &e);
        }
        desktop_ = X11Desktop::open();
        ASSERT_NE(desktop_, nullptr);
    }
    void TearDown() override {
        desktop_.reset();
        if (d_) XCloseDisplay(d_);
        // The server first: fluxbox may not end on SIGTERM alone, it does with its display.
        server_.reset();
        windowManager_.stop();
    }

    std::vector<unsigned long> atoms(Window w, const char* name, Atom type) {
        std::vector<unsigned long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 64, False, type, &actual,
                               &format, &count, &after, &data) == Success &&
            data && format == 32) {
            auto* items = reinterpret_cast<unsigned long*>(data);
            out.assign(items, items + count);
        }
        if (data) XFree(data);
        return out;
    }
    // _NET_WM_ICON's 32-bit items (Xlib hands them over sign-extended in longs).
    std::vector<unsigned long> iconOf(Window w) {
        std::vector<unsigned long> items = atoms(w, "_NET_WM_ICON", XA_CARDINAL);
        for (unsigned long& item : items) item &= 0xFFFFFFFFul;
        return items;
    }
    bool hasState(Window w, const char* state) {
        std::vector<unsigned long> states = atoms(w, "_NET_WM_STATE", XA_ATOM);
        return std::count(states.begin(), states.end(), XInternAtom(d_, state, False)) == 1;
    }
    Window makeWindow() {
        Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 10, 10, 200, 100, 0, 0, 0);
        XSelectInput(d_, w, PropertyChangeMask | StructureNotifyMask);
        XSync(d_, False);  // the host's connection acts on it next
        return w;
    }
    // Maps the window and waits until the window manager manages it (it sets WM_STATE).
    void mapManaged(Window w) {
        XMapWindow(d_, w);
        while (atoms(w, "WM_STATE", XInternAtom(d_, "WM_STATE", False)).empty()) {
            XEvent e;
            XNextEvent(d_, &e);
        }
    }
    // Waits for the window manager to keep the window off its taskbar (fluxbox knows no pager
    // state).
    void waitOffTheTaskbar(Window w) {
        while (!hasState(w, "_NET_WM_STATE_SKIP_TASKBAR")) {
            XEvent e;
            XNextEvent(d_, &e);
        }
    }
    std::string className(Window w) {
        XClassHint hint{};
        if (!XGetClassHint(d_, w, &hint)) return "";
        std::string text = std::string(hint.res_name) + "." + hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        return text;
    }

    rt::testing::TestFolder home_;
    std::unique_ptr<platform::test::XvfbServer> server_;
    platform::test::ChildService windowManager_;
    Display* d_ = nullptr;
    std::unique_ptr<X11Desktop> desktop_;
};

TEST_P(WindowIdentity, BoxesAndMenusBelongToTheirOwnerOffTheTaskbar) {
    // The program's icon: one image of 2x3 pixels and one of 1x1.
    const std::vector<unsigned long> icon = {2, 3,           0xFF102030u, 0x80FFFFFFu,
                                             0, 0xFF000001u, 0xFF000002u, 0xFF000003u,
                                             1, 1,           0xFFABCDEFu};
    Window owner = makeWindow();
    setWindowIdentity(*desktop_, owner, WindowRole::Program, 0, icon);
    mapManaged(owner);
    EXPECT_EQ(className(owner), "MorvickNew.MorvickNew");
    EXPECT_FALSE(hasState(owner, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(iconOf(owner), icon);

    // Set up while withdrawn, as the window manager reads it at mapping.
    Window box = makeWindow();
    setWindowIdentity(*desktop_, box, WindowRole::Box, owner, icon);
    mapManaged(box);
    waitOffTheTaskbar(box);
    EXPECT_EQ(className(box), "MorvickNew.MorvickNew");
    EXPECT_EQ(atoms(box, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              std::vector<unsigned long>{XInternAtom(d_, "_NET_WM_WINDOW_TYPE_DIALOG", False)});
    Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(d_, box, &transientFor));
    EXPECT_EQ(transientFor, owner);
    EXPECT_EQ(iconOf(box), icon);

    // Set up while mapped: the window manager is asked for the states.
    // Without an icon of the program's, the window keeps its own.
    Window menu = makeWindow();
    const unsigned long ownIcon[] = {1, 1, 0xFF00FF00u};
    XChangeProperty(d_, menu, XInternAtom(d_, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(ownIcon), 3);
    mapManaged(menu);
    setWindowIdentity(*desktop_, menu, WindowRole::Menu, owner, {});
    waitOffTheTaskbar(menu);
    EXPECT_EQ(className(menu), "MorvickNew.MorvickNew");
    EXPECT_EQ(atoms(menu, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              std::vector<unsigned long>{XInternAtom(d_, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False)});
    ASSERT_TRUE(XGetTransientForHint(d_, menu, &transientFor));
    EXPECT_EQ(transientFor, owner);
    EXPECT_EQ(iconOf(menu), std::vector<unsigned long>(ownIcon, ownIcon + 3));
}

INSTANTIATE_TEST_SUITE_P(TaskbarWindowManagers, WindowIdentity,
                         ::testing::Values("fluxbox", "icewm"));

}  // namespace
}  // namespace cefhx
