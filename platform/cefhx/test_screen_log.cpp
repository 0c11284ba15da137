#include "platform/cefhx/test_screen_log.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdlib>
#include <stdexcept>

namespace cefhx::testing {
namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

ScreenLog::ScreenLog() {
    const char* name = std::getenv("DISPLAY");
    display_ = name ? XOpenDisplay(name) : nullptr;
    if (!display_) throw std::runtime_error("the screen log cannot open the display");
    // Windows that went between a look and a request are no failure.
    XSetErrorHandler(ignoreErrors);
    Display* d = dpy(display_);
    // The root's property changes (the window manager's client list among them) keep a recent
    // server time at hand.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask | PropertyChangeMask);
    XSync(d, False);
}

ScreenLog::~ScreenLog() {
    XCloseDisplay(dpy(display_));
}

ScreenLog::Showing* ScreenLog::current(XWindowId w) {
    for (auto it = showings_.rbegin(); it != showings_.rend(); ++it) {
        if (it->window == w) return it->onScreen() ? &*it : nullptr;
    }
    return nullptr;
}

void ScreenLog::noteState(XWindowId w, unsigned long time) {
    Display* d = dpy(display_);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = WithdrawnState;
    if (XGetWindowProperty(d, w, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count > 0) {
        state = reinterpret_cast<long*>(data)[0];
    }
    if (data) XFree(data);
    Showing* on = current(w);
    if (state == NormalState && !on) {
        showings_.push_back({w, time, 0, {}});
        noteTitle(w);
    } else if (state != NormalState && on) {
        on->to = time;
    }
}

void ScreenLog::noteTitle(XWindowId w) {
    Showing* on = current(w);
    if (!on) return;
    Display* d = dpy(display_);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    if (on->titles.empty() || on->titles.back() != title) on->titles.push_back(title);
}

bool ScreenLog::update(int timeoutMs) {
    Display* d = dpy(display_);
    if (XPending(d) == 0) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, timeoutMs);
    }
    if (XPending(d) == 0) return false;
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    const Atom netWmName = XInternAtom(d, "_NET_WM_NAME", False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == PropertyNotify) lastTime_ = e.xproperty.time;
        if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d)) {
            // Its state and title changes and its end from now on; a state the window manager gave
            // it before the selection counts from the last time the server told.
            XSelectInput(d, e.xcreatewindow.window, PropertyChangeMask | StructureNotifyMask);
            XSync(d, False);
            noteState(e.xcreatewindow.window, lastTime_);
        } else if (e.type == PropertyNotify && e.xproperty.atom == wmState) {
            noteState(e.xproperty.window, e.xproperty.time);
        } else if (e.type == PropertyNotify && e.xproperty.atom == netWmName) {
            noteTitle(e.xproperty.window);
        } else if (e.type == UnmapNotify && e.xunmap.window == e.xunmap.event) {
            // Off the screen, though the window manager's state may say normal again by the
            // time it is read (a window withdrawn and shown again at once): the map says so.
            if (Showing* on = current(e.xunmap.window)) on->to = lastTime_;
        } else if (e.type == MapNotify && e.xmap.window == e.xmap.event) {
            noteState(e.xmap.window, lastTime_);
        } else if (e.type == DestroyNotify) {
            // A window destroyed while on screen leaves it, though its WM_STATE never changed
            // (a browser that ends takes its windows with it); the event carries no time, so
            // the last one the server told stands for it.
            if (Showing* on = current(e.xdestroywindow.window)) on->to = lastTime_;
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

}  // namespace cefhx::testing
