/*
 * Reads window state, titles and the top-level window list from an X server, and waits for its
 * events, through one Xlib connection that an XClients either opens from $DISPLAY or borrows. Both
 * constructors intern the atoms that the readers and the event tests compare against. Every
 * property read goes through one helper that frees Xlib's buffer. An opened connection also
 * installs an error handler that ignores X errors, so a window destroyed between look and request
 * simply yields no data.
 */
#include "platform/cefhx/test_x_clients.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace cefhx::testing {
namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// Windows that went between a look and a request are no failure.
int ignoreErrors(Display*, XErrorEvent*) {
    // Returning 0 lets Xlib carry on; the failed request then reports failure to its caller, which
    // the readers turn into withdrawn, empty or not viewable.
    return 0;
}

// The property's items of `format` bits, as Xlib hands them (32-bit items as longs).
template <typename Take>
void readProperty(Display* d, Window w, Atom property, Atom type, long most, const Take& take) {
    // `most` counts 32-bit units (XGetWindowProperty's long_length): 2 reads WM_STATE's two items,
    // 1024 up to 4096 bytes of title, 4096 up to 4096 window ids; anything longer is cut.
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, most, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && count > 0) {
        take(data, format, count);
    }
    // Freed whenever Xlib returned a buffer, including the case of zero items where take was not
    // called.
    if (data) XFree(data);
}

}  // namespace

XClients::XClients(const std::string& reader) {
    const char* name = std::getenv("DISPLAY");
    display_ = name ? XOpenDisplay(name) : nullptr;
    if (!display_) {
        throw std::runtime_error(reader + " cannot open the display " +
                                 (name ? name : "(DISPLAY unset)"));
    }
    // Only an opened connection is marked as ours; the borrowing constructor leaves owned_ false,
    // so the destructor leaves the caller's display open.
    owned_ = true;
    // Xlib's error handler is process-wide, so from here on errors on every connection in the
    // process are ignored.
    XSetErrorHandler(ignoreErrors);
    internAtoms();
}

XClients::XClients(void* display) : display_(display) {
    internAtoms();
}

XClients::~XClients() {
    if (owned_) XCloseDisplay(dpy(display_));
}

void XClients::internAtoms() {
    Display* d = dpy(display_);
    // False creates any atom not yet known, so the atoms are nonzero even before any window
    // carries the property.
    wmStateAtom_ = XInternAtom(d, "WM_STATE", False);
    netWmName_ = XInternAtom(d, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(d, "UTF8_STRING", False);
    netClientList_ = XInternAtom(d, "_NET_CLIENT_LIST", False);
}

XWindowId XClients::root() const {
    return DefaultRootWindow(dpy(display_));
}

long XClients::wmState(XWindowId w) {
    long state = kWithdrawn;
    readProperty(dpy(display_), w, wmStateAtom_, wmStateAtom_, 2,
                 [&](unsigned char* data, int format, unsigned long) {
                     // Only the first of WM_STATE's items, the state; data of another format
                     // leaves kWithdrawn.
                     if (format == 32) state = reinterpret_cast<long*>(data)[0];
                 });
    return state;
}

std::string XClients::title(XWindowId w) {
    std::string title;
    readProperty(dpy(display_), w, netWmName_, utf8_, 1024,
                 [&](unsigned char* data, int format, unsigned long count) {
                     // Requested as UTF8_STRING, so a title stored with another type comes back
                     // with no items and reads as empty; with 8-bit items, count is the byte
                     // length.
                     if (format == 8) title.assign(reinterpret_cast<char*>(data), count);
                 });
    return title;
}

bool XClients::viewable(XWindowId w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy(display_), w, &a) && a.map_state == IsViewable;
}

std::vector<XWindowId> XClients::topLevel() {
    Display* d = dpy(display_);
    std::vector<XWindowId> out;
    readProperty(d, root(), netClientList_, XA_WINDOW, 4096,
                 [&](unsigned char* data, int format, unsigned long count) {
                     if (format != 32) return;
                     const auto* items = reinterpret_cast<long*>(data);
                     out.assign(items, items + count);
                 });
    // Whether a window manager's list was found decides below whether frames are looked into.
    const bool managed = !out.empty();
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root(), &rootReturn, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
        if (managed) {
            // With a list, root children it already names are skipped, so each appears once, and
            // their children are not looked into.
            if (std::find(out.begin(), out.end(), children[i]) == out.end()) {
                out.push_back(children[i]);
            }
            continue;
        }
        out.push_back(children[i]);
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        // Without a list, each root child's own children follow it, one level deep, so a client
        // inside a manager's frame is still found.
        if (XQueryTree(d, children[i], &rootReturn, &parent, &inner, &innerCount)) {
            out.insert(out.end(), inner, inner + innerCount);
        }
        if (inner) XFree(inner);
    }
    if (children) XFree(children);
    return out;
}

XWindowId XClients::topLevelTitled(const std::string& wanted) {
    for (XWindowId w : topLevel()) {
        // The managed clients come first, so a managed window wins over an unmanaged one with the
        // same title.
        if (title(w) == wanted) return w;
    }
    return 0;
}

void XClients::follow(XWindowId w, long eventMask) {
    XSelectInput(dpy(display_), w, eventMask);
    // The round trip puts the selection in effect before follow() returns, so no change made after
    // it can go untold.
    XSync(dpy(display_), False);
}

XWindowId XClients::madeTopLevel(const void* event) const {
    const XEvent& e = *static_cast<const XEvent*>(event);
    // Only creations whose parent is the root count; a window made inside another names that one
    // as parent and gives 0.
    if (e.type != CreateNotify || e.xcreatewindow.parent != root()) return 0;
    return e.xcreatewindow.window;
}

bool XClients::isStateChange(const void* event) const {
    const XEvent& e = *static_cast<const XEvent*>(event);
    return e.type == PropertyNotify && e.xproperty.atom == wmStateAtom_;
}

bool XClients::isTitleChange(const void* event) const {
    const XEvent& e = *static_cast<const XEvent*>(event);
    return e.type == PropertyNotify && e.xproperty.atom == netWmName_;
}

bool XClients::waitForEvents(int timeoutMs) {
    Display* d = dpy(display_);
    if (XPending(d) == 0) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        // Waits on the socket only when nothing is queued already; the poll result is not needed,
        // since XPending below reads whatever arrived and decides.
        poll(&p, 1, timeoutMs);
    }
    return XPending(d) > 0;
}

}  // namespace cefhx::testing
