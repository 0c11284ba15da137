#include "platform/cefhx/test_screen_log.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace cefhx::testing {

ScreenLog::ScreenLog() {
    // The root's property changes (the window manager's client list among them) keep a recent
    // server time at hand.
    x_.follow(x_.root(), SubstructureNotifyMask | PropertyChangeMask);
}

ScreenLog::~ScreenLog() = default;

ScreenLog::Showing* ScreenLog::current(XWindowId w) {
    for (auto it = showings_.rbegin(); it != showings_.rend(); ++it) {
        if (it->window == w) return it->onScreen() ? &*it : nullptr;
    }
    return nullptr;
}

void ScreenLog::noteState(XWindowId w, unsigned long time) {
    const bool normal = x_.wmState(w) == XClients::kNormal;
    Showing* on = current(w);
    if (normal && !on) {
        showings_.push_back({w, time, 0, {}, mappedAgain_.count(w) == 0});
        noteTitle(w);
    } else if (!normal && on) {
        on->to = time;
    }
}

void ScreenLog::noteTitle(XWindowId w) {
    Showing* on = current(w);
    if (!on) return;
    std::string title = x_.title(w);
    if (on->titles.empty() || on->titles.back() != title) on->titles.push_back(std::move(title));
}

bool ScreenLog::update(int timeoutMs) {
    Display* d = static_cast<Display*>(x_.display());
    if (!x_.waitForEvents(timeoutMs)) return false;
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == PropertyNotify) lastTime_ = e.xproperty.time;
        if (const XWindowId made = x_.madeTopLevel(&e)) {
            // Its state and title changes and its end from now on; a state the window manager gave
            // it before the selection counts from the last time the server told.
            x_.follow(made, PropertyChangeMask | StructureNotifyMask);
            noteState(made, lastTime_);
        } else if (x_.isStateChange(&e)) {
            noteState(e.xproperty.window, e.xproperty.time);
        } else if (x_.isTitleChange(&e)) {
            noteTitle(e.xproperty.window);
        } else if (e.type == UnmapNotify && e.xunmap.send_event &&
                   e.xunmap.event == DefaultRootWindow(d)) {
            withdrawn_.insert(e.xunmap.window);
        } else if (e.type == UnmapNotify && e.xunmap.window == e.xunmap.event) {
            // Off the screen, though the window manager's state may say normal again by the
            // time it is read (a window withdrawn and shown again at once): the map says so.
            if (Showing* on = current(e.xunmap.window)) on->to = lastTime_;
        } else if (e.type == MapNotify && e.xmap.window == e.xmap.event) {
            if (withdrawn_.erase(e.xmap.window) > 0) {
                mappedAgain_.insert(e.xmap.window);
                // A window manager may give the normal state just before it maps the window.
                if (Showing* on = current(e.xmap.window)) on->beforeWithdrawn = false;
            }
            noteState(e.xmap.window, lastTime_);
        } else if (e.type == DestroyNotify) {
            // A window destroyed while on screen leaves it, though its WM_STATE never changed
            // (a browser that ends takes its windows with it); the event carries no time, so
            // the last one the server told stands for it.
            if (Showing* on = current(e.xdestroywindow.window)) on->to = lastTime_;
            // Its id may name a new window later.
            withdrawn_.erase(e.xdestroywindow.window);
            mappedAgain_.erase(e.xdestroywindow.window);
        }
    }
    return true;
}

std::vector<XWindowId> ScreenLog::onScreenTitled(const std::string& title) const {
    std::vector<XWindowId> out;
    for (const Showing& s : showings_) {
        if (s.onScreen() && !s.titles.empty() && s.titles.back() == title) {
            out.push_back(s.window);
        }
    }
    return out;
}

bool addressLikeTitle(const std::string& title) {
    return title.find("://") != std::string::npos || title.starts_with("file:") ||
           title.starts_with("/") || title.starts_with("_/") ||
           title.find(".html") != std::string::npos || title.starts_with("cefhx-window-");
}

}  // namespace cefhx::testing
