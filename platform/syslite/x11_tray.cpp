/*
 * Puts numbered icons into the X system tray through the XEmbed tray protocol; the constructor,
 * destructor, show and hide do their X work inside the session's call. The constructor interns the
 * atoms, watches the root window for a tray's MANAGER announcement and looks for a tray that is
 * already running. findTray records the selection owner in tray_ and asks it to dock every kept
 * icon. show creates, names, sizes and paints an icon window and keeps it in icons_ by number,
 * docking it at once only if a tray is known. Resizes from the tray repaint the icon, and button
 * events become mouse messages handed to deliver_.
 */
#include "platform/syslite/x11_tray.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/shared/platform_log.h"
#include "platform/shared/system_messages.h"
#include "platform/shared/x11_error_trap.h"
#include "platform/syslite/tray_icons.h"

namespace syslite {
namespace {

// The XEmbed tray opcode SYSTEM_TRAY_REQUEST_DOCK, sent in data.l[1] of the dock message.
constexpr long kRequestDock = 0;
// The XEMBED_MAPPED flag of _XEMBED_INFO, which asks the embedder to map the icon once it is
// docked.
constexpr long kXEmbedMapped = 1;
// Two left presses closer than this are a double click.
constexpr Time kDoubleClickMs = 400;

// The colour a transparent pixel shows: trays draw their icons on their own background, which
// the icon window cannot see.
constexpr uint32_t kBackdrop = 0x303030;

// Counts the trailing zero bits of a colour mask, which is where that channel starts; e.g.
// 0xFF0000 gives 16. A zero mask gives 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

X11Tray::X11Tray(X11Session& session, Deliver deliver)
    : session_(session), deliver_(std::move(deliver)) {
    session_.call([&](Display* d) {
        // The selection is per screen; e.g. screen 0 gives _NET_SYSTEM_TRAY_S0.
        std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
        selection_ = XInternAtom(d, name.c_str(), False);
        opcode_ = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
        manager_ = XInternAtom(d, "MANAGER", False);
        xembedInfo_ = XInternAtom(d, "_XEMBED_INFO", False);
        wmName_ = XInternAtom(d, "_NET_WM_NAME", False);
        utf8_ = XInternAtom(d, "UTF8_STRING", False);
        // A tray that starts later announces itself on the root window.
        Window root = DefaultRootWindow(d);
        // The root's current event mask for this client is read and OR'd, so selections already
        // made on the root are kept; StructureNotifyMask lets the MANAGER client messages arrive.
        XWindowAttributes attributes;
        XGetWindowAttributes(d, root, &attributes);
        XSelectInput(d, root, attributes.your_event_mask | StructureNotifyMask);
        session_.handle(root, [this](XEvent& e) { onRootEvent(e); });
        // Picks up a tray that is already running; if there is none, tray_ stays 0 and the icons
        // wait for an announcement.
        findTray(d);
    });
}

// Frees every icon's window and pixmap and drops the handlers for the icons, the root and the
// tray; any trapped X error is collected with takeXError rather than left pending.
X11Tray::~X11Tray() {
    session_.call([&](Display* d) {
        for (auto& [number, icon] : icons_) {
            session_.forget(icon.window);
            XDestroyWindow(d, icon.window);
            if (icon.background) XFreePixmap(d, icon.background);
        }
        icons_.clear();
        session_.forget(DefaultRootWindow(d));
        if (tray_) session_.forget(tray_);
        platform::takeXError(d);
    });
}

// Builds one tray for the process under a mutex, so concurrent first callers get the same object;
// with no session it returns null, and the next call tries again.
X11Tray* X11Tray::onDisplay() {
    static std::mutex lock;
    // Made once and never torn down: at the process's end the session may already be gone.
    static X11Tray* tray = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!tray) {
        if (X11Session* session = X11Session::onDisplay()) {
            tray = new X11Tray(*session, [](int number, int mouseMessage) {
                TrayIcons::instance().deliver(number, mouseMessage);
            });
        }
    }
    return tray;
}

void X11Tray::findTray(Display* d) {
    // The server grab keeps the owner from vanishing between XGetSelectionOwner and XSelectInput;
    // if it goes anyway, the trapped error makes owner count as none.
    XGrabServer(d);
    Window owner = XGetSelectionOwner(d, selection_);
    if (owner) XSelectInput(d, owner, StructureNotifyMask);
    XUngrabServer(d);
    if (platform::takeXError(d) != 0) owner = 0;  // it went while we looked
    // The same owner as before, e.g. after a repeated MANAGER message, needs no new handler and no
    // re-docking.
    if (owner == tray_) return;
    if (tray_) session_.forget(tray_);
    tray_ = owner;
    if (!tray_) return;
    // When the tray window is destroyed, tray_ returns to 0 and the icons stay in icons_, so the
    // next MANAGER announcement docks them again.
    session_.handle(tray_, [this](XEvent& e) {
        if (e.type == DestroyNotify && e.xdestroywindow.window == tray_) {
            session_.forget(tray_);
            tray_ = 0;
            platform::log("syslite", "the system tray went away; icons wait for the next one");
        }
    });
    for (const auto& [number, icon] : icons_) dock(d, icon);
}

// MANAGER messages carry the selection atom in data.l[1]; only the one for this screen's tray
// selection triggers a new lookup.
void X11Tray::onRootEvent(XEvent& e) {
    if (e.type == ClientMessage && e.xclient.message_type == manager_ &&
        static_cast<Atom>(e.xclient.data.l[1]) == selection_) {
        findTray(e.xany.display);
    }
}

// Sends the opcode message to the tray window with the icon's window in data.l[2]; both callers
// reach it only with tray_ nonzero. An error from a tray that has just gone is collected and
// dropped.
void X11Tray::dock(Display* d, const Icon& icon) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = tray_;
    message.xclient.message_type = opcode_;
    message.xclient.format = 32;
    message.xclient.data.l[0] = CurrentTime;
    message.xclient.data.l[1] = kRequestDock;
    message.xclient.data.l[2] = static_cast<long>(icon.window);
    XSendEvent(d, tray_, False, NoEventMask, &message);
    platform::takeXError(d);
    platform::log("syslite",
                  "tray icon " + std::to_string(icon.number) + " docked in the system tray");
}

// Scales the image to the icon's current size, blends each pixel over kBackdrop by its alpha, and
// shifts the channels into the default visual's masks. E.g. 0x80FF0000 (half-opaque red) over 0x30
// per channel gives red (255*128 + 48*127)/255 = 151, and green and blue (48*127)/255 = 23.
void X11Tray::paint(Display* d, Icon& icon) {
    int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    int depth = DefaultDepth(d, screen);
    platform::IconImage scaled = platform::scaleIcon(icon.image, icon.width, icon.height);
    XImage* image =
        XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(icon.width), static_cast<unsigned>(icon.height), 32, 0);
    if (!image) return;
    // The buffer is sized from the image's own bytes_per_line; XDestroyImage frees it later
    // together with the image.
    image->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(icon.height)));
    int rs = shiftOf(visual->red_mask), gs = shiftOf(visual->green_mask),
        bs = shiftOf(visual->blue_mask);
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            // Row-major index into the scaled ARGB pixels.
            uint32_t p = scaled.argb[static_cast<size_t>(y) * icon.width + x];
            uint32_t a = p >> 24;
            auto blend = [&](int shift) {
                uint32_t front = (p >> shift) & 0xFF, back = (kBackdrop >> shift) & 0xFF;
                return (front * a + back * (255 - a)) / 255;
            };
            unsigned long pixel = (static_cast<unsigned long>(blend(16)) << rs) |
                                  (static_cast<unsigned long>(blend(8)) << gs) |
                                  (static_cast<unsigned long>(blend(0)) << bs);
            XPutPixel(image, x, y, pixel);
        }
    }
    // The pixmap is made with the default depth on the icon window's screen so it can serve as
    // that window's background.
    Pixmap pixmap = XCreatePixmap(d, icon.window, static_cast<unsigned>(icon.width),
                                  static_cast<unsigned>(icon.height), static_cast<unsigned>(depth));
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(icon.width),
              static_cast<unsigned>(icon.height));
    XFreeGC(d, gc);
    XDestroyImage(image);
    // As the window background, the pixmap is redrawn by the server on every expose without a
    // paint handler. The old pixmap is freed only after the new one is set, and XClearWindow shows
    // the change now.
    XSetWindowBackgroundPixmap(d, icon.window, pixmap);
    if (icon.background) XFreePixmap(d, icon.background);
    icon.background = pixmap;
    XClearWindow(d, icon.window);
}

void X11Tray::show(int number, const platform::IconImage& image, const std::string& tooltip) {
    session_.call([&](Display* d) {
        Icon icon;
        icon.number = number;
        icon.image = image;
        XSetWindowAttributes attributes{};
        attributes.event_mask =
            ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
        // Made on the root at kSize by kSize and left unmapped; the _XEMBED_INFO flags below ask
        // the embedder to map it.
        icon.window = XCreateWindow(d, DefaultRootWindow(d), 0, 0, kSize, kSize, 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWEventMask, &attributes);
        // _XEMBED_INFO holds the protocol version and then the flags.
        long info[2] = {0, kXEmbedMapped};
        XChangeProperty(d, icon.window, xembedInfo_, xembedInfo_, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(info), 2);
        // The tool tip goes into both WM_NAME and _NET_WM_NAME, the latter as UTF-8 bytes with
        // format 8 and its byte length.
        XStoreName(d, icon.window, tooltip.c_str());
        XChangeProperty(d, icon.window, wmName_, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(tooltip.data()),
                        static_cast<int>(tooltip.size()));
        // A fixed class hint by which the icon window can be found among a tray's children.
        XClassHint hint{const_cast<char*>("morvick-tray"), const_cast<char*>("MorvickNew")};
        XSetClassHint(d, icon.window, &hint);
        // Trays size a docked icon from its normal hints; without them some make it one pixel
        // wide.
        XSizeHints size{};
        size.flags = PMinSize | PBaseSize;
        size.min_width = size.min_height = kMinSize;
        size.base_width = size.base_height = kSize;
        XSetWMNormalHints(d, icon.window, &size);
        // Painted before the move into icons_, so the kept entry owns the new background pixmap.
        paint(d, icon);
        Icon& kept = icons_[number] = std::move(icon);
        // The handler captures the number and looks the icon up on each event, so it finds nothing
        // once hide has erased it.
        session_.handle(kept.window, [this, number](XEvent& e) { onIconEvent(number, e); });
        if (tray_) {
            dock(d, kept);
        } else {
            platform::log("syslite", "no system tray on the display yet; tray icon " +
                                         std::to_string(number) + " waits for one");
        }
    });
}

// A number that is not shown is a no-op; otherwise the handler goes first, then the window and
// pixmap, then the entry.
void X11Tray::hide(int number) {
    session_.call([&](Display* d) {
        auto it = icons_.find(number);
        if (it == icons_.end()) return;
        session_.forget(it->second.window);
        XDestroyWindow(d, it->second.window);
        if (it->second.background) XFreePixmap(d, it->second.background);
        icons_.erase(it);
        platform::takeXError(d);
    });
}

void X11Tray::onIconEvent(int number, XEvent& e) {
    auto it = icons_.find(number);
    if (it == icons_.end()) return;
    Icon& icon = it->second;
    // Only a real size change from 1 to 512 on each side repaints; e.g. 24x24 to 32x32 repaints,
    // while 0x0 or 1000x30 is ignored.
    if (e.type == ConfigureNotify &&
        (e.xconfigure.width != icon.width || e.xconfigure.height != icon.height) &&
        e.xconfigure.width > 0 && e.xconfigure.height > 0 && e.xconfigure.width <= 512 &&
        e.xconfigure.height <= 512) {
        icon.width = e.xconfigure.width;
        icon.height = e.xconfigure.height;
        paint(e.xany.display, icon);
        return;
    }
    if (e.type != ButtonPress && e.type != ButtonRelease) return;
    bool press = e.type == ButtonPress;
    int message = 0;
    switch (e.xbutton.button) {
        case Button1:
            // A left press within kDoubleClickMs of the previous one is reported as a double click
            // in place of a second down, and clears lastLeftPress so that a third press starts
            // over. E.g. presses at 1000 and 1300 ms give 300 < 400, so a double click; the
            // release still gives left up.
            if (press && icon.lastLeftPress &&
                e.xbutton.time - icon.lastLeftPress < kDoubleClickMs) {
                message = SYSMSG_MOUSE_LBUTTONDBLCLK;
                icon.lastLeftPress = 0;
            } else {
                message = press ? SYSMSG_MOUSE_LBUTTONDOWN : SYSMSG_MOUSE_LBUTTONUP;
                if (press) icon.lastLeftPress = e.xbutton.time;
            }
            break;
        case Button2:
            message = press ? SYSMSG_MOUSE_MBUTTONDOWN : SYSMSG_MOUSE_MBUTTONUP;
            break;
        case Button3:
            message = press ? SYSMSG_MOUSE_RBUTTONDOWN : SYSMSG_MOUSE_RBUTTONUP;
            break;
        // Any other button, such as wheel buttons 4 and 5, delivers nothing.
        default:
            return;
    }
    deliver_(number, message);
}

}  // namespace syslite
