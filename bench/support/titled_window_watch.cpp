#include "bench/support/titled_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace bench {
namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// Windows that went between a look and a request are no failure.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

TitledWindowWatch::TitledWindowWatch() {
    const char* name = std::getenv("DISPLAY");
    display_ = name ? XOpenDisplay(name) : nullptr;
    if (!display_) {
        throw std::runtime_error(std::string("the window watch cannot open the display ") +
                                 (name ? name : "(DISPLAY unset)"));
    }
    XSetErrorHandler(ignoreErrors);
    Display* d = dpy(display_);
    const Window root = DefaultRootWindow(d);
    clock_ = XCreateWindow(d, root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0,
                           nullptr);
    XSelectInput(d, clock_, PropertyChangeMask);
    XSelectInput(d, root, SubstructureNotifyMask);
    nowAtom_ = XInternAtom(d, "BENCH_NOW", False);
    followedAtom_ = XInternAtom(d, "BENCH_FOLLOWED", False);
    wmState_ = XInternAtom(d, "WM_STATE", False);
    netWmName_ = XInternAtom(d, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(d, "UTF8_STRING", False);
    XSync(d, False);
}

TitledWindowWatch::~TitledWindowWatch() {
    XCloseDisplay(dpy(display_));
}

void TitledWindowWatch::tick(unsigned long atom) {
    const long zero = 0;
    XChangeProperty(dpy(display_), clock_, atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    XFlush(dpy(display_));
}

unsigned long TitledWindowWatch::now() {
    tick(nowAtom_);
    for (;;) {
        XEvent e;
        XNextEvent(dpy(display_), &e);
        if (const unsigned long time = handle(&e, nowAtom_)) return time;
    }
}

bool TitledWindowWatch::readState(unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool normal = false;
    if (XGetWindowProperty(dpy(display_), window, wmState_, 0, 2, False, wmState_, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count > 0) {
        normal = reinterpret_cast<long*>(data)[0] == NormalState;
    }
    if (data) XFree(data);
    return normal;
}

std::string TitledWindowWatch::readTitle(unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy(display_), window, netWmName_, 0, 1024, False, utf8_, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return title;
}

void TitledWindowWatch::follow(unsigned long window) {
    XSelectInput(dpy(display_), window, PropertyChangeMask);
    XSync(dpy(display_), False);
    Client& c = clients_[window];
    c.normal = readState(window);
    c.title = readTitle(window);
    // What it had before the selection took effect counts from a time after it: the next tick.
    if (c.normal || !c.title.empty()) {
        c.timePending = true;
        tick(followedAtom_);
    }
}

unsigned long TitledWindowWatch::handle(void* event, unsigned long tickAtom) {
    const XEvent& e = *static_cast<XEvent*>(event);
    if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy(display_))) {
        follow(e.xcreatewindow.window);
        return 0;
    }
    if (e.type != PropertyNotify) return 0;
    const XPropertyEvent& p = e.xproperty;
    if (p.window == clock_) {
        if (p.atom == followedAtom_) {
            for (auto& [window, c] : clients_) {
                if (!c.timePending) continue;
                c.timePending = false;
                if (c.normal) c.normalSince = p.time;
                if (!c.title.empty()) c.titledSince = p.time;
            }
        }
        return p.atom == tickAtom ? p.time : 0;
    }
    auto it = clients_.find(p.window);
    if (it == clients_.end()) return 0;
    Client& c = it->second;
    if (p.atom == wmState_) {
        const bool normal = readState(p.window);
        if (normal && !c.normal) c.normalSince = p.time;
        c.normal = normal;
    } else if (p.atom == netWmName_) {
        std::string title = readTitle(p.window);
        if (title != c.title) c.titledSince = p.time;
        c.title = std::move(title);
    }
    return 0;
}

TitledWindowWatch::Shown TitledWindowWatch::waitShown(const std::string& title, int guardMs) {
    Display* d = dpy(display_);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        for (const auto& [window, c] : clients_) {
            if (!c.normal || c.timePending || c.title != title) continue;
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable) {
                return {window, std::max(c.normalSince, c.titledSince)};
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              guard - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            throw std::runtime_error("no window titled \"" + title + "\" came on screen in " +
                                     std::to_string(guardMs) + " ms");
        }
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            handle(&e, 0);
        }
    }
}

}  // namespace bench
