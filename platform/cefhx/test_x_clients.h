// Test support: what the X server holds of its top-level windows, read as tests and benchmarks
// look at a screen: the window manager's state (WM_STATE), titles (_NET_WM_NAME), the managed
// clients, and the events that tell of new windows and of changes to those. A window that went
// away between a look and a request reads as one without the property, never as a failure.
#pragma once

#include <string>
#include <vector>

#include "platform/cefhx/x11_desktop.h"

namespace cefhx::testing {

class XClients {
public:
    // Opens the display of $DISPLAY for `reader` (named with the display when it cannot: a
    // std::runtime_error), and closes it at the end.
    explicit XClients(const std::string& reader);
    // Reads through the caller's connection (a Display*), which stays the caller's.
    explicit XClients(void* display);
    ~XClients();
    XClients(const XClients&) = delete;
    XClients& operator=(const XClients&) = delete;

    void* display() const { return display_; }  // Display*
    XWindowId root() const;

    // The ICCCM state the window manager gave the window; withdrawn when it gave none.
    static constexpr long kWithdrawn = 0, kNormal = 1, kIconic = 3;
    long wmState(XWindowId w);
    // The window's title, empty when it has none.
    std::string title(XWindowId w);
    // Whether the window is mapped and viewable.
    bool viewable(XWindowId w);
    // The top-level windows: the window manager's clients (_NET_CLIENT_LIST), then the root's
    // children it does not list (a withdrawn window or a menu is no client); with no window
    // manager's list, the root's children and theirs (the clients in a manager's frames).
    std::vector<XWindowId> topLevel();
    // The first of them whose title is `title`; 0 when none is.
    XWindowId topLevelTitled(const std::string& title);

    // Selects the window's events of `eventMask` (X event masks) and waits until the server has
    // the selection: what changes from now on is told.
    void follow(XWindowId w, long eventMask);
    // The window the event says was made as a child of the root (the root's substructure
    // followed); 0 for any other event. `event` is an XEvent*.
    XWindowId madeTopLevel(const void* event) const;
    // Whether the event tells of a change of the window's state or its title.
    bool isStateChange(const void* event) const;
    bool isTitleChange(const void* event) const;
    // Waits up to timeoutMs for the server's next news; true when events wait to be read.
    bool waitForEvents(int timeoutMs);

private:
    void internAtoms();

    void* display_ = nullptr;  // Display*
    bool owned_ = false;
    unsigned long wmStateAtom_ = 0;
    unsigned long netWmName_ = 0;
    unsigned long utf8_ = 0;
    unsigned long netClientList_ = 0;
};

}  // namespace cefhx::testing
