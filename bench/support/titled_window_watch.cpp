/*
 * Times, in the X server's own clock, when a top-level window was both in the window manager's
 * normal state and titled as asked. A 1x1 input-only window of the watch's own serves as a clock:
 * changing one of its properties brings back a PropertyNotify stamped with the server time. Root
 * substructure events announce new top-level windows, which are then followed for state and title
 * changes kept in clients_. now and waitShown both pump events through handle, the one place that
 * map changes, so windows made during either call are still followed.
 */
#include "bench/support/titled_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace bench {
namespace {

Display* dpy(const cefhx::testing::XClients& x) {
    return static_cast<Display*>(x.display());
}

}  // namespace

TitledWindowWatch::TitledWindowWatch() {
    Display* d = dpy(x_);
    // Never mapped; only its properties are used.
    clock_ = XCreateWindow(d, x_.root(), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                           0, nullptr);
    XSelectInput(d, clock_, PropertyChangeMask);
    XSelectInput(d, x_.root(), SubstructureNotifyMask);
    // Two atoms keep a tick for now apart from a tick for follow, as both come back as events on
    // the clock window.
    nowAtom_ = XInternAtom(d, "BENCH_NOW", False);
    followedAtom_ = XInternAtom(d, "BENCH_FOLLOWED", False);
    // Makes the selections take effect before the constructor returns; windows made earlier are
    // never followed.
    XSync(d, False);
}

TitledWindowWatch::~TitledWindowWatch() = default;

void TitledWindowWatch::tick(unsigned long atom) {
    // The value written does not matter, only the time stamped on the event it causes.
    const long zero = 0;
    XChangeProperty(dpy(x_), clock_, atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    XFlush(dpy(x_));
}

unsigned long TitledWindowWatch::now() {
    tick(nowAtom_);
    for (;;) {
        XEvent e;
        XNextEvent(dpy(x_), &e);
        // Other events met while waiting, such as windows made meanwhile, are still handled on the
        // way.
        if (const unsigned long time = handle(&e, nowAtom_)) return time;
    }
}

bool TitledWindowWatch::normal(unsigned long window) {
    return x_.wmState(window) == cefhx::testing::XClients::kNormal;
}

void TitledWindowWatch::follow(unsigned long window) {
    x_.follow(window, PropertyChangeMask);
    Client& c = clients_[window];
    c.normal = normal(window);
    c.title = x_.title(window);
    // What it had before the selection took effect counts from a time after it: the next tick.
    if (c.normal || !c.title.empty()) {
        c.timePending = true;
        tick(followedAtom_);
    }
}

unsigned long TitledWindowWatch::handle(void* event, unsigned long tickAtom) {
    if (const cefhx::XWindowId made = x_.madeTopLevel(event)) {
        follow(made);
        return 0;
    }
    const XEvent& e = *static_cast<XEvent*>(event);
    if (e.type != PropertyNotify) return 0;
    const XPropertyEvent& p = e.xproperty;
    if (p.window == clock_) {
        if (p.atom == followedAtom_) {
            // One followed tick settles every client still pending, each taking that tick's time.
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
    if (x_.isStateChange(event)) {
        const bool now = normal(p.window);
        // Only a change into the normal state sets the time, so a repeated normal state keeps the
        // earlier one.
        if (now && !c.normal) c.normalSince = p.time;
        c.normal = now;
    } else if (x_.isTitleChange(event)) {
        std::string title = x_.title(p.window);
        // A title written again unchanged keeps its earlier time.
        if (title != c.title) c.titledSince = p.time;
        c.title = std::move(title);
    }
    return 0;
}

TitledWindowWatch::Shown TitledWindowWatch::waitShown(const std::string& title, int guardMs) {
    Display* d = dpy(x_);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        for (const auto& [window, c] : clients_) {
            if (!c.normal || c.timePending || c.title != title) continue;
            // The later of the two times is when both held: normal at 5000 and titled at 5230
            // answers 5230.
            if (x_.viewable(window)) return {window, std::max(c.normalSince, c.titledSince)};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              guard - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            throw std::runtime_error("no window titled \"" + title + "\" came on screen in " +
                                     std::to_string(guardMs) + " ms");
        }
        // Waits up to the time left, then handles every queued event with tick atom 0, so no tick
        // is taken as a now answer.
        x_.waitForEvents(static_cast<int>(left));
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            handle(&e, 0);
        }
    }
}

}  // namespace bench
