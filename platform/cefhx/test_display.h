// Test support: a private X server (Xvfb) with a window manager (openbox by default) for headed
// tests, started and stopped by the test itself, and a second X client that looks at what the
// screen shows and plays the pointer through XTest.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cefhx/test_x_clients.h"
#include "platform/cefhx/x11_desktop.h"

namespace cefhx::testing {

class TestDisplay {
public:
    struct Options {
        int width = 1600;
        int height = 1000;
        int dpi = 96;
        std::string windowManager = "openbox";
    };  // windowManager: "openbox", "fluxbox", "icewm", "" for none, or "weston": weston's
        // headless compositor with Xwayland (its own XDG_RUNTIME_DIR; no Xvfb)
    // Starts Xvfb on a free display (screen width x height; Xft.dpi in its resources when dpi is
    // not 96, which Chromium draws at dpi / 96) and the window manager, waits until the window
    // manager runs, and sets DISPLAY. Throws std::runtime_error saying what failed.
    explicit TestDisplay(const Options& options);
    TestDisplay(int width, int height) : TestDisplay(Options{width, height}) {}
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    const std::string& name() const { return name_; }
    // Under weston: the path of its Wayland socket (WAYLAND_DISPLAY); empty otherwise.
    const std::string& waylandDisplay() const { return wayland_; }

    // Managed client windows (the window manager's list) that are viewable.
    std::vector<XWindowId> viewableClients();
    std::string title(XWindowId w);
    // The client area in root coordinates.
    XRect clientArea(XWindowId w);
    // The area of the window with the window manager's frame around it (its top-level
    // ancestor), in root coordinates; the client area when it has no frame.
    XRect outerArea(XWindowId w);
    // _NET_FRAME_EXTENTS: left, right, top, bottom (empty when the window manager set none).
    std::vector<long> frameExtents(XWindowId w);
    // _NET_WM_ICON: each image's width, height and pixels (empty when the window has none).
    std::vector<uint32_t> netWmIcon(XWindowId w);
    // The first top-level window titled `title` (the window manager's clients first, then the
    // windows it does not manage, such as menus and withdrawn windows), mapped or not; 0 when
    // none is.
    XWindowId topLevelTitled(const std::string& title);
    // Every window below the root (frames looked into) whose _NET_WM_NAME is `title`, mapped or
    // not.
    std::vector<XWindowId> windowsTitled(const std::string& title);
    // The ICCCM state the window manager gave the window (WM_STATE); withdrawn when it gave
    // none.
    static constexpr long kWithdrawn = 0, kNormal = 1, kIconic = 3;
    long wmState(XWindowId w);
    bool viewable(XWindowId w);
    // The atoms of _NET_WM_STATE by name.
    std::vector<std::string> netWmState(XWindowId w);
    XWindowId activeWindow();
    // WM_TRANSIENT_FOR, 0 for none.
    XWindowId transientFor(XWindowId w);
    // The pointer through XTest, in root coordinates.
    void movePointer(int x, int y);
    void button1(bool down);
    // A press and release of button 1 at (x, y).
    void click(int x, int y);
    // A press and release of the key named by its X key symbol ("Escape", "Return").
    void key(const std::string& keysym);
    // Asks the window to close, as the window manager's close button does (WM_DELETE_WINDOW).
    void askToClose(XWindowId w);
    // The window's bounding shape (X Shape extension) as rectangles in the window; the whole
    // window when it has none.
    std::vector<XRect> boundingShape(XWindowId w);
    // _NET_WORKAREA of the first desktop; the whole screen when the window manager set none.
    XRect workArea();
    // The whole screen as 8-bit RGB rows.
    std::vector<unsigned char> screenRgb(int* width, int* height);

private:
    void startWeston(const Options& options);
    // The reader over this connection, made at its first use.
    XClients& x();

    std::string name_;
    std::string wayland_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::string home_;  // the window manager's own home (or runtime) folder, when it needs one
    void* display_ = nullptr;  // Display*
    std::unique_ptr<XClients> x_;
};

}  // namespace cefhx::testing
