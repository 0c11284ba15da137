// Test support: what a window manager showed over time, as a person would have seen it. A client
// is on screen from the moment the window manager gives it the normal state (WM_STATE) until it
// takes it away again; the times are the X server's, so a busy machine does not lengthen them.
// The titles a client carried while it was on screen are kept with it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/cefhx/test_x_clients.h"
#include "platform/cefhx/x11_desktop.h"

namespace cefhx::testing {

class ScreenLog {
public:
    struct Showing {
        XWindowId window = 0;
        unsigned long from = 0;  // server time in ms
        unsigned long to = 0;    // 0 while it is still on screen
        std::vector<std::string> titles;
        // It began before the window was mapped again after its first withdrawal (ICCCM: a
        // client's unmap told to the root): its maker's own first map, before another client
        // could take it off the screen, or the normal state a window manager gave it late.
        bool beforeWithdrawn = false;
        bool onScreen() const { return to == 0; }
    };

    // Follows every top-level window made from now on, on the display of $DISPLAY. Throws
    // std::runtime_error when the display cannot be opened.
    ScreenLog();
    ~ScreenLog();
    ScreenLog(const ScreenLog&) = delete;
    ScreenLog& operator=(const ScreenLog&) = delete;

    // Takes what the server has told so far, waiting up to timeoutMs for the first news; false
    // when nothing came.
    bool update(int timeoutMs);
    // Every time a client was on screen, in the order they began.
    const std::vector<Showing>& showings() const { return showings_; }
    // The clients on screen now whose latest title is `title`.
    std::vector<XWindowId> onScreenTitled(const std::string& title) const;

private:
    void noteState(XWindowId w, unsigned long time);
    void noteTitle(XWindowId w);
    Showing* current(XWindowId w);

    XClients x_{"the screen log"};
    unsigned long lastTime_ = 0;
    std::vector<Showing> showings_;
    // Windows withdrawn at least once and not mapped since, and those mapped again since.
    std::set<XWindowId> withdrawn_;
    std::set<XWindowId> mappedAgain_;
};

// Whether a title is a page's address or a temporary name, which no window the program shows
// may carry: an address ("file://", "scheme://"), a path ("/..." or the browser's "_/..."), a
// page file (".html"), or the "cefhx-window-" names of old.
bool addressLikeTitle(const std::string& title);

}  // namespace cefhx::testing
