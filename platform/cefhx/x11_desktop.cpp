#include "platform/cefhx/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/shared/device_scale.h"

namespace cefhx {

namespace {

// Scales such as 1.5 make whole numbers of the products they should: a rounding error of the
// division is no pixel.
constexpr double kPixelSlack = 1e-6;

}  // namespace

int toDisplayPixels(int v, double scale) {
    return static_cast<int>(std::lround(v * scale));
}

XRect toDisplayPixels(const XRect& r, double scale) {
    // The pixels the area covers, as Chromium lays a window out at a fractional scale.
    const int left = static_cast<int>(std::floor(r.x * scale + kPixelSlack));
    const int top = static_cast<int>(std::floor(r.y * scale + kPixelSlack));
    const int right = static_cast<int>(std::ceil((r.x + r.width) * scale - kPixelSlack));
    const int bottom = static_cast<int>(std::ceil((r.y + r.height) * scale - kPixelSlack));
    return {left, top, right - left, bottom - top};
}

int toProgramPixels(int v, double scale) {
    return static_cast<int>(std::lround(v / scale));
}

XRect toProgramPixels(const XRect& r, double scale) {
    // The whole program pixels inside the area: the way back from the pixels an area covers.
    const int left = static_cast<int>(std::ceil(r.x / scale - kPixelSlack));
    const int top = static_cast<int>(std::ceil(r.y / scale - kPixelSlack));
    const int right = static_cast<int>(std::floor((r.x + r.width) / scale + kPixelSlack));
    const int bottom = static_cast<int>(std::floor((r.y + r.height) / scale + kPixelSlack));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

MoveResize resizeDirection(int edgeCode) {
    static constexpr MoveResize kByCode[] = {
        MoveResize::Left,     MoveResize::Right,  MoveResize::Top,        MoveResize::TopLeft,
        MoveResize::TopRight, MoveResize::Bottom, MoveResize::BottomLeft,
    };
    return edgeCode >= 1 && edgeCode <= 7 ? kByCode[edgeCode - 1] : MoveResize::BottomRight;
}

std::vector<XRect> roundedShape(int left, int top, int right, int bottom, int cornerWidth,
                                int cornerHeight, int width, int height) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    std::vector<XRect> rects;
    if (right <= left || bottom <= top) return rects;
    const double rx = std::clamp(cornerWidth, 0, right - left) / 2.0;
    const double ry = std::clamp(cornerHeight, 0, bottom - top) / 2.0;
    for (int y = top; y < bottom; ++y) {
        // How far the row is inside a corner's ellipse band, measured at the pixel's centre.
        double dy = 0;
        if (y + 0.5 < top + ry) dy = top + ry - (y + 0.5);
        if (y + 0.5 > bottom - ry) dy = (y + 0.5) - (bottom - ry);
        int inset = 0;
        if (dy > 0 && ry > 0) {
            double t = std::min(1.0, dy / ry);
            inset = static_cast<int>(std::lround(rx - rx * std::sqrt(1.0 - t * t)));
        }
        XRect row{left + inset, y, right - left - 2 * inset, 1};
        if (row.width <= 0) continue;
        if (!rects.empty() && rects.back().x == row.x && rects.back().width == row.width &&
            rects.back().y + rects.back().height == y) {
            ++rects.back().height;
        } else {
            rects.push_back(row);
        }
    }
    return rects;
}

struct X11Desktop::Impl {
    Display* display = nullptr;
    Window root = 0;
    bool shapeExtension = false;
    int shapeEventBase = 0;
    std::vector<Window> shapeChanged;
    std::vector<Window> iconChanged;
    std::vector<Window> titleChanged;
    std::vector<Window> configured;
    double scale = 1;
    std::vector<FocusChange> focusChanged;
    bool noteCreated = false;
    std::vector<Window> created;
    // The process whose new windows are followed (0: none), the windows made since and not
    // mapped yet (their owner is read at the first map), those found to be the process's, and
    // the maps of these since mappedWindows last asked.
    pid_t followed = 0;
    // First maps of followed windows still to be withdrawn at once (expectWindow), and the
    // title they get then.
    int expected = 0;
    std::string withdrawnTitle;
    std::vector<Window> unmappedNew;
    std::vector<Window> followedOwn;
    std::vector<Mapped> mappedNew;
    Atom netWmName = 0, netWmPid = 0, utf8 = 0, netActiveWindow = 0, motifHints = 0,
         netFrameExtents = 0, netWmIcon = 0;

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // Reads a property of the given item format (8 or 32 bits; 32-bit items are longs in
    // Xlib) and hands its items to take; nothing when it is missing or of another format.
    template <class Take>
    void readProperty(Window w, Atom property, Atom type, int wantedFormat, Take take,
                      long most = 4096) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, property, 0, most, False, type, &actual, &format, &count,
                               &after, &data) == Success &&
            data && format == wantedFormat) {
            take(data, count);
        }
        if (data) XFree(data);
    }

    std::vector<unsigned long> cardinals(Window w, Atom property, Atom type, long most = 4096) {
        std::vector<unsigned long> out;
        readProperty(
            w, property, type, 32,
            [&](unsigned char* data, unsigned long count) {
                auto* items = reinterpret_cast<unsigned long*>(data);
                out.assign(items, items + count);
            },
            most);
        return out;
    }

    std::string text(Window w, Atom property, Atom type) {
        std::string out;
        readProperty(w, property, type, 8, [&](unsigned char* data, unsigned long count) {
            out.assign(reinterpret_cast<char*>(data), count);
        });
        return out;
    }

    // The focus entering or leaving a watched window as a change of the player's: a keyboard
    // grab's begin and end, a move between the window and its own children and the pointer's
    // part in the focus are none.
    void noteFocus(const XFocusChangeEvent& e) {
        if (e.mode == NotifyGrab || e.mode == NotifyUngrab || e.detail == NotifyInferior ||
            e.detail == NotifyPointer) {
            return;
        }
        focusChanged.push_back({e.window, e.type == FocusIn});
    }

    static void noteOnce(std::vector<Window>& list, Window w) {
        if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
    }

    // Takes every event the server has sent, noting shape and focus changes.
    void drain() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == FocusIn || event.type == FocusOut) noteFocus(event.xfocus);
            if (event.type == ConfigureNotify) noteOnce(configured, event.xconfigure.window);
            if (event.type == PropertyNotify && event.xproperty.atom == netWmIcon) {
                noteOnce(iconChanged, event.xproperty.window);
            }
            if (event.type == PropertyNotify && event.xproperty.atom == netWmName) {
                noteOnce(titleChanged, event.xproperty.window);
            }
            if (event.type == PropertyNotify &&
                (event.xproperty.atom == netWmName || event.xproperty.atom == XA_WM_NAME ||
                 event.xproperty.atom == netWmPid)) {
                retitleBeforeMap(event.xproperty.window);
            }
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                if (noteCreated) created.push_back(event.xcreatewindow.window);
                if (followed && !event.xcreatewindow.override_redirect) {
                    follow(event.xcreatewindow.window);
                }
            }
            if (event.type == MapNotify) mappedFollowed(event.xmap.window);
            if (event.type == DestroyNotify) forget(event.xdestroywindow.window);
            if (shapeExtension && event.type == shapeEventBase + ShapeNotify) {
                noteOnce(shapeChanged, reinterpret_cast<XShapeEvent*>(&event)->window);
            }
        }
    }

    // A new top-level window: its map is reported from now on, and one that came before the
    // selection took effect is seen in its state.
    void follow(Window w) {
        XSelectInput(display, w, PropertyChangeMask | StructureNotifyMask);
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, w, &a)) return;
        unmappedNew.push_back(w);
        if (a.map_state != IsUnmapped) {
            mappedFollowed(w);
        } else {
            retitleBeforeMap(w);
        }
    }

    // A window of the followed process not mapped yet, while windows are expected: it takes
    // the title given for withdrawn windows now, so that its first map (which the window manager
    // may make before the host can withdraw it) does not show the page's address. Chromium
    // titles its windows before it maps them; each title it writes meanwhile is replaced.
    void retitleBeforeMap(Window w) {
        if (expected <= 0 || withdrawnTitle.empty()) return;
        if (std::find(unmappedNew.begin(), unmappedNew.end(), w) == unmappedNew.end()) return;
        std::vector<unsigned long> owner = cardinals(w, netWmPid, XA_CARDINAL);
        if (owner.empty() || owner[0] != static_cast<unsigned long>(followed)) return;
        if (text(w, netWmName, utf8) == withdrawnTitle &&
            text(w, XA_WM_NAME, utf8) == withdrawnTitle) {
            return;
        }
        setTitle(w, withdrawnTitle);
        XFlush(display);
    }

    void mappedFollowed(Window w) {
        if (std::find(followedOwn.begin(), followedOwn.end(), w) != followedOwn.end()) {
            mappedNew.push_back({w, false});
            return;
        }
        auto it = std::find(unmappedNew.begin(), unmappedNew.end(), w);
        if (it == unmappedNew.end()) return;
        unmappedNew.erase(it);
        std::vector<unsigned long> owner = cardinals(w, netWmPid, XA_CARDINAL);
        if (!owner.empty() && owner[0] == static_cast<unsigned long>(followed)) {
            followedOwn.push_back(w);
            if (expected > 0) {
                --expected;
                XWithdrawWindow(display, w, DefaultScreen(display));
                if (!withdrawnTitle.empty()) setTitle(w, withdrawnTitle);
                XFlush(display);
            }
            mappedNew.push_back({w, true});
        }
    }

    void setTitle(Window w, const std::string& text) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        XChangeProperty(display, w, netWmName, utf8, 8, PropModeReplace, bytes,
                        static_cast<int>(text.size()));
        XChangeProperty(display, w, XA_WM_NAME, utf8, 8, PropModeReplace, bytes,
                        static_cast<int>(text.size()));
    }

    void forget(Window w) {
        std::erase(unmappedNew, w);
        std::erase(followedOwn, w);
    }

    // Looks until done() or the time is up, sleeping between looks until the server sends
    // something (the callers select the events that tell of the change they wait for).
    bool waitUntil(int timeoutMs, const std::function<bool()>& done) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (done()) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return false;
            XFlush(display);
            if (XPending(display) == 0) {
                pollfd p{ConnectionNumber(display), POLLIN, 0};
                ::poll(&p, 1, static_cast<int>(left));
            }
            drain();
        }
    }

    void clientMessage(Window w, Atom type, long a, long b, long c, long d, long e) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b;
        event.xclient.data.l[2] = c;
        event.xclient.data.l[3] = d;
        event.xclient.data.l[4] = e;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
};

namespace {

// A window that went away between a lookup and a request is no failure of the host's.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display) return nullptr;
    XSetErrorHandler(ignoreErrors);
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->root = DefaultRootWindow(display);
    int errorBase = 0;
    impl->shapeExtension = XShapeQueryExtension(display, &impl->shapeEventBase, &errorBase);
    impl->netWmName = impl->atom("_NET_WM_NAME");
    impl->netWmPid = impl->atom("_NET_WM_PID");
    impl->utf8 = impl->atom("UTF8_STRING");
    impl->netActiveWindow = impl->atom("_NET_ACTIVE_WINDOW");
    impl->motifHints = impl->atom("_MOTIF_WM_HINTS");
    impl->netFrameExtents = impl->atom("_NET_FRAME_EXTENTS");
    impl->netWmIcon = impl->atom("_NET_WM_ICON");
    if (const char* resources = XResourceManagerString(display)) {
        impl->scale = platform::deviceScaleFromResources(resources);
    }
    // Top-level windows made from now on (watchNewWindows, followWindowsOf) are told.
    XSelectInput(display, impl->root, SubstructureNotifyMask | PropertyChangeMask);
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(impl)));
}

X11Desktop::X11Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Desktop::~X11Desktop() {
    XCloseDisplay(impl_->display);
}

void X11Desktop::show(XWindowId w) {
    Impl& x = *impl_;
    // A window minimised before it was withdrawn must come back normal, not iconic.
    if (XWMHints* hints = XGetWMHints(x.display, w)) {
        hints->flags |= StateHint;
        hints->initial_state = NormalState;
        XSetWMHints(x.display, w, hints);
        XFree(hints);
    }
    XSelectInput(x.display, w, PropertyChangeMask | StructureNotifyMask);
    XMapRaised(x.display, w);
    // Once the window manager has mapped it: state requests (Chromium's among them) sent to a
    // window it does not manage yet are lost.
    x.waitUntil(kMapTimeoutMs, [&] { return viewable(w); });
    // Source 2: a pager-like request, which window managers honour without focus-stealing checks.
    x.clientMessage(w, x.netActiveWindow, 2, CurrentTime, 0, 0, 0);
    XFlush(x.display);
}

void X11Desktop::hide(XWindowId w) {
    Impl& x = *impl_;
    XSelectInput(x.display, w, PropertyChangeMask | StructureNotifyMask);
    XWithdrawWindow(x.display, w, DefaultScreen(x.display));
    // Once the window manager has let it go: it clears the window's states (_NET_WM_STATE) as
    // it does, which would take hints given meanwhile with them.
    const Atom wmState = x.atom("WM_STATE");
    x.waitUntil(kMapTimeoutMs, [&] {
        std::vector<unsigned long> state = x.cardinals(w, wmState, wmState);
        return state.empty() || state[0] == WithdrawnState;
    });
}

void X11Desktop::iconify(XWindowId w) {
    XIconifyWindow(impl_->display, w, DefaultScreen(impl_->display));
    XFlush(impl_->display);
}

void X11Desktop::showIconic(XWindowId w) {
    Impl& x = *impl_;
    XWMHints* hints = XGetWMHints(x.display, w);
    XWMHints fresh{};
    XWMHints* given = hints ? hints : &fresh;
    given->flags |= StateHint;
    given->initial_state = IconicState;
    XSetWMHints(x.display, w, given);
    if (hints) XFree(hints);
    XSelectInput(x.display, w, PropertyChangeMask | StructureNotifyMask);
    XMapWindow(x.display, w);
    const Atom wmState = x.atom("WM_STATE");
    x.waitUntil(kMapTimeoutMs, [&] {
        std::vector<unsigned long> state = x.cardinals(w, wmState, wmState);
        return !state.empty() && state[0] == IconicState;
    });
}

void X11Desktop::setTitle(XWindowId w, const std::string& utf8) {
    impl_->setTitle(w, utf8);
    XFlush(impl_->display);
}

std::string X11Desktop::title(XWindowId w) {
    return impl_->text(w, impl_->netWmName, impl_->utf8);
}

void X11Desktop::setIcon(XWindowId w, const std::vector<unsigned long>& icon) {
    XChangeProperty(impl_->display, w, impl_->netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
    XFlush(impl_->display);
}

std::vector<unsigned long> X11Desktop::icon(XWindowId w) {
    std::vector<unsigned long> items =
        impl_->cardinals(w, impl_->netWmIcon, XA_CARDINAL, kMaxIconItems);
    // Xlib hands 32-bit items over as longs.
    for (unsigned long& item : items) item &= 0xFFFFFFFFul;
    return items;
}

std::vector<XWindowId> X11Desktop::titleChanges() {
    impl_->drain();
    std::vector<XWindowId> out(impl_->titleChanged.begin(), impl_->titleChanged.end());
    impl_->titleChanged.clear();
    return out;
}

std::vector<XWindowId> X11Desktop::iconChanges() {
    impl_->drain();
    std::vector<XWindowId> out(impl_->iconChanged.begin(), impl_->iconChanged.end());
    impl_->iconChanged.clear();
    return out;
}

void X11Desktop::setDecorated(XWindowId w, bool decorated) {
    Impl& x = *impl_;
    // Hints the window manager has already: nothing changes, nothing to wait for.
    const std::vector<unsigned long> asked = x.cardinals(w, x.motifHints, x.motifHints);
    if (asked.size() >= 3 && (asked[0] & 2) && (asked[2] != 0) == decorated) return;
    const std::vector<unsigned long> frame = x.cardinals(w, x.netFrameExtents, XA_CARDINAL);
    const bool framed = std::any_of(frame.begin(), frame.end(), [](unsigned long v) { return v; });
    const bool mapped = viewable(w);
    const XRect before = mapped ? geometry(w) : XRect{};
    // flags (decorations given), functions, decorations, input mode, status.
    long hints[5] = {2, 0, decorated ? 1 : 0, 0, 0};
    XChangeProperty(x.display, w, x.motifHints, x.motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(x.display);
    if (!mapped || frame.size() != 4 || framed == decorated) return;
    // A window manager that takes a shown window's frame off (or puts one on) may keep the
    // frame's corner where it was, so the client area moves by the title bar, off the top of the
    // screen for a window at the top. Once the frame has changed, the client goes back.
    x.waitUntil(kFrameTimeoutMs,
                [&] { return x.cardinals(w, x.netFrameExtents, XA_CARDINAL) != frame; });
    const XRect after = geometry(w);
    if (after.x != before.x || after.y != before.y) moveResize(w, before);
}

void X11Desktop::setOwner(XWindowId w, XWindowId owner) {
    Impl& x = *impl_;
    XSetTransientForHint(x.display, w, owner);
    const Atom modal = x.atom("_NET_WM_STATE_MODAL");
    if (viewable(w)) {
        // A mapped window's state belongs to the window manager: ask it (1 adds).
        x.clientMessage(w, x.atom("_NET_WM_STATE"), 1, static_cast<long>(modal), 0, 1, 0);
    } else {
        std::vector<unsigned long> states = x.cardinals(w, x.atom("_NET_WM_STATE"), XA_ATOM);
        if (std::find(states.begin(), states.end(), modal) == states.end()) {
            XChangeProperty(x.display, w, x.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                            reinterpret_cast<const unsigned char*>(&modal), 1);
        }
    }
    XFlush(x.display);
}

void X11Desktop::setShape(XWindowId w, const std::vector<XRect>& rects) {
    Impl& x = *impl_;
    if (!x.shapeExtension) return;
    if (rects.empty()) {
        XShapeCombineMask(x.display, w, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> xr;
        for (const XRect& r : rects) {
            xr.push_back(XRectangle{static_cast<short>(r.x), static_cast<short>(r.y),
                                    static_cast<unsigned short>(r.width),
                                    static_cast<unsigned short>(r.height)});
        }
        XShapeCombineRectangles(x.display, w, ShapeBounding, 0, 0, xr.data(),
                                static_cast<int>(xr.size()), ShapeSet, YXBanded);
    }
    XFlush(x.display);
}

void X11Desktop::watchShape(XWindowId w) {
    if (impl_->shapeExtension) XShapeSelectInput(impl_->display, w, ShapeNotifyMask);
}

std::vector<XWindowId> X11Desktop::shapeChanges() {
    impl_->drain();
    std::vector<XWindowId> out(impl_->shapeChanged.begin(), impl_->shapeChanged.end());
    impl_->shapeChanged.clear();
    return out;
}

std::vector<XWindowId> X11Desktop::geometryChanges() {
    impl_->drain();
    std::vector<XWindowId> out(impl_->configured.begin(), impl_->configured.end());
    impl_->configured.clear();
    return out;
}

bool X11Desktop::eventsWaiting() const {
    return XQLength(impl_->display) > 0;
}

int X11Desktop::connectionFd() const {
    return ConnectionNumber(impl_->display);
}

std::vector<XRect> X11Desktop::shape(XWindowId w) {
    std::vector<XRect> out;
    if (!impl_->shapeExtension) return out;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(impl_->display, w, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i) {
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    }
    if (rects) XFree(rects);
    return out;
}

void X11Desktop::screenSize(int* width, int* height) {
    *width = DisplayWidth(impl_->display, DefaultScreen(impl_->display));
    *height = DisplayHeight(impl_->display, DefaultScreen(impl_->display));
}

XRect X11Desktop::workArea() {
    Impl& x = *impl_;
    XRect screen;
    screenSize(&screen.width, &screen.height);
    const std::vector<unsigned long> desktop =
        x.cardinals(x.root, x.atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
    const std::vector<unsigned long> areas =
        x.cardinals(x.root, x.atom("_NET_WORKAREA"), XA_CARDINAL);
    const unsigned long index = desktop.empty() ? 0 : desktop[0];
    if (index >= areas.size() / 4) return screen;
    const size_t at = index * 4;
    // Cardinals are unsigned: a manager's nonsense is cut to the screen, not wrapped around.
    const auto within = [](unsigned long v, int limit) {
        return static_cast<int>(std::min<unsigned long>(v, static_cast<unsigned long>(limit)));
    };
    XRect area;
    area.x = within(areas[at], screen.width);
    area.y = within(areas[at + 1], screen.height);
    area.width = within(areas[at + 2], screen.width - area.x);
    area.height = within(areas[at + 3], screen.height - area.y);
    return area.width > 0 && area.height > 0 ? area : screen;
}

double X11Desktop::scale() const {
    return impl_->scale;
}

XRect X11Desktop::geometry(XWindowId w) {
    Impl& x = *impl_;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x.display, w, &a)) return {};
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(x.display, w, x.root, 0, 0, &rootX, &rootY, &child);
    return {rootX, rootY, a.width, a.height};
}

bool X11Desktop::viewable(XWindowId w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(impl_->display, w, &a) && a.map_state == IsViewable;
}

bool X11Desktop::pointerWithButton1(int* x, int* y) {
    Window rootReturn = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(impl_->display, impl_->root, &rootReturn, &child, x, y, &winX, &winY,
                       &mask)) {
        return false;
    }
    return (mask & Button1Mask) != 0;
}

XWindowId X11Desktop::activeWindow() {
    Impl& x = *impl_;
    std::vector<unsigned long> active = x.cardinals(x.root, x.netActiveWindow, XA_WINDOW);
    return active.empty() ? 0 : active[0];
}

void X11Desktop::watchFocus(XWindowId w) {
    XSelectInput(impl_->display, w, FocusChangeMask);
    XFlush(impl_->display);
}

bool X11Desktop::hasFocus(XWindowId w) {
    Impl& x = *impl_;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display, &focus, &revert);
    // PointerRoot (1) and None (0) are no windows; the walk up ends at the root.
    while (focus > PointerRoot && focus != x.root) {
        if (focus == w) return true;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x.display, focus, &rootReturn, &parent, &children, &count)) return false;
        if (children) XFree(children);
        focus = parent;
    }
    return false;
}

std::vector<X11Desktop::FocusChange> X11Desktop::focusChanges() {
    impl_->drain();
    std::vector<FocusChange> out;
    out.swap(impl_->focusChanged);
    return out;
}

void X11Desktop::watchNewWindows() {
    impl_->noteCreated = true;
}

std::vector<XWindowId> X11Desktop::newWindows() {
    impl_->drain();
    std::vector<XWindowId> out(impl_->created.begin(), impl_->created.end());
    impl_->created.clear();
    return out;
}

void X11Desktop::followWindowsOf(pid_t pid) {
    impl_->followed = pid;
    impl_->unmappedNew.clear();
    impl_->followedOwn.clear();
    impl_->expected = 0;
    // The root's selection (open) goes out now: no window may be made before it counts.
    XFlush(impl_->display);
}

void X11Desktop::expectWindow() {
    ++impl_->expected;
}

void X11Desktop::setWithdrawnTitle(const std::string& utf8) {
    impl_->withdrawnTitle = utf8;
}

void X11Desktop::forgetExpectedWindow() {
    if (impl_->expected > 0) --impl_->expected;
}

std::vector<X11Desktop::Mapped> X11Desktop::mappedWindows() {
    impl_->drain();
    std::vector<Mapped> out;
    out.swap(impl_->mappedNew);
    return out;
}

void X11Desktop::moveResize(XWindowId w, const XRect& r) {
    Impl& x = *impl_;
    // A managed window's position is its frame's (north-west gravity): step back by the frame.
    std::vector<unsigned long> frame = x.cardinals(w, x.netFrameExtents, XA_CARDINAL);
    const int left = frame.size() == 4 ? static_cast<int>(frame[0]) : 0;
    const int top = frame.size() == 4 ? static_cast<int>(frame[2]) : 0;
    XMoveResizeWindow(x.display, w, r.x - left, r.y - top,
                      static_cast<unsigned>(std::max(1, r.width)),
                      static_cast<unsigned>(std::max(1, r.height)));
    XFlush(x.display);
}

void X11Desktop::flush() {
    XFlush(impl_->display);
}

void* X11Desktop::nativeDisplay() const {
    return impl_->display;
}

}  // namespace cefhx
