// The browser host's own connection to the X display Chromium shows its windows on. Chromium's
// windows belong to Chromium; the host learns of each one's X window as Chromium maps it (a new
// top-level window of Chromium's process) and acts on it as a window manager's client would: maps
// and withdraws it, raises and focuses it, sets its title, its decorations and its shape. Loop
// thread only.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace cefhx {

// An X window id (XID); 0 is none.
using XWindowId = unsigned long;

struct XRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const XRect&) const = default;
};

// Between the program's device-independent pixels and the display's, by the device scale: a
// value times the scale (or over it) rounded to the nearest pixel; an area to the pixels it
// covers, and back to the whole program pixels inside the pixels given (so an area taken to the
// display and back is the same at any scale).
int toDisplayPixels(int v, double scale);
XRect toDisplayPixels(const XRect& r, double scale);
int toProgramPixels(int v, double scale);
XRect toProgramPixels(const XRect& r, double scale);

// What a pointer drag takes along: the whole window, or the named edges (the EWMH numbering).
enum class MoveResize : int {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Right = 3,
    BottomRight = 4,
    Bottom = 5,
    BottomLeft = 6,
    Left = 7,
    Move = 8,
};

// The direction of a window_resize edge code (1 L, 2 R, 3 T, 4 TL, 5 TR, 6 B, 7 BL, 8 BR).
MoveResize resizeDirection(int edgeCode);

// The bounding shape of a window whose rect (left, top, right, bottom in the window, right and
// bottom exclusive) has corners rounded by ellipses of cornerWidth x cornerHeight, clipped to
// the window's width x height: one rectangle per run of rows of equal extent.
std::vector<XRect> roundedShape(int left, int top, int right, int bottom, int cornerWidth,
                                int cornerHeight, int width, int height);

class X11Desktop {
public:
    // The display of $DISPLAY, or null when there is none or it cannot be opened.
    static std::unique_ptr<X11Desktop> open();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // Maps the window in the normal state, raises it and asks the window manager to focus it;
    // returns once it is viewable (or after kMapTimeoutMs).
    void show(XWindowId w);
    static constexpr int kMapTimeoutMs = 2000;
    // Withdraws the window: unmapped, and the window manager told so (ICCCM); returns once the
    // window manager has let it go (or after kMapTimeoutMs).
    void hide(XWindowId w);
    // Asks the window manager to iconify the window (ICCCM WM_CHANGE_STATE).
    void iconify(XWindowId w);
    // Maps a withdrawn window straight into the iconic state (ICCCM initial state), so it is
    // never on screen on the way; returns once the window manager has it (or after
    // kMapTimeoutMs).
    void showIconic(XWindowId w);
    void setTitle(XWindowId w, const std::string& utf8);
    // The window's title (_NET_WM_NAME), empty when it has none.
    std::string title(XWindowId w);
    // The windows found through this connection whose title (_NET_WM_NAME) was set since the
    // last call (by anyone: Chromium writes its page's), from the events that came so far.
    std::vector<XWindowId> titleChanges();
    // Sets the window's icon (_NET_WM_ICON: for each image its width, its height and its pixels
    // 0xAARRGGBB, row by row from the top).
    void setIcon(XWindowId w, const std::vector<unsigned long>& icon);
    // The window's icon, its first kMaxIconItems items; empty when it has none.
    std::vector<unsigned long> icon(XWindowId w);
    static constexpr long kMaxIconItems = 1 << 21;
    // The windows found through this connection whose icon was set since the last call (by
    // anyone: Chromium sets its own), from the events that came so far.
    std::vector<XWindowId> iconChanges();
    // Asks the window manager for no decorations (or its usual ones) through _MOTIF_WM_HINTS;
    // a shown window's client area keeps its place (waiting up to kFrameTimeoutMs for the
    // window manager to change the frame).
    void setDecorated(XWindowId w, bool decorated);
    static constexpr int kFrameTimeoutMs = 1000;
    // Makes the window a modal dialog of owner (WM_TRANSIENT_FOR, _NET_WM_STATE_MODAL): the
    // window manager keeps it above its owner and gives it the focus.
    void setOwner(XWindowId w, XWindowId owner);
    // Sets the window's bounding shape; an empty list removes the shape.
    void setShape(XWindowId w, const std::vector<XRect>& rects);
    // Reports the window's shape changes (Chromium sets shapes of its own) to shapeChanges.
    void watchShape(XWindowId w);
    // The windows whose shape changed since the last call, from the events that came so far.
    std::vector<XWindowId> shapeChanges();
    // The windows found or shown through this connection whose size or place changed since the
    // last call (the client's own, the window manager's), from the events that came so far.
    std::vector<XWindowId> geometryChanges();
    // Whether events have been read from the connection and wait to be taken.
    bool eventsWaiting() const;
    // The connection's descriptor, readable when the server has sent something.
    int connectionFd() const;
    // The window's bounding shape as the server keeps it (the whole window when unshaped).
    std::vector<XRect> shape(XWindowId w);
    // The size of the display's screen.
    void screenSize(int* width, int* height);
    // The area the window manager leaves to windows (_NET_WORKAREA of the current desktop), in
    // root coordinates; the whole screen when it names none.
    XRect workArea();
    // Chromium's device scale on this display (Xft.dpi over 96, as the connection opened): the
    // program's device-independent pixels times it are the display's.
    double scale() const;
    // The client area in root coordinates.
    XRect geometry(XWindowId w);
    // Whether the window is mapped and viewable.
    bool viewable(XWindowId w);
    // The pointer's position in root coordinates; false when button 1 is not held.
    bool pointerWithButton1(int* x, int* y);
    // The window the window manager names active (_NET_ACTIVE_WINDOW), 0 for none.
    XWindowId activeWindow();
    // Reports the keyboard focus coming into the window (or a window inside it) and leaving it
    // to focusChanges; a keyboard grab's passing changes are left out.
    void watchFocus(XWindowId w);
    // Whether the keyboard focus is on the window or a window inside it.
    bool hasFocus(XWindowId w);
    struct FocusChange {
        XWindowId window = 0;
        bool in = false;  // came in; else left
        bool operator==(const FocusChange&) const = default;
    };
    // The focus changes of watched windows, oldest first, from the events that came so far.
    std::vector<FocusChange> focusChanges();
    // Notes the top-level windows made from now on (children of the root) for newWindows.
    void watchNewWindows();
    // The top-level windows made since the last call, oldest first, from the events that came
    // so far.
    std::vector<XWindowId> newWindows();
    // Follows the top-level windows made from now on: every map of a window of process pid
    // (menus, tips and other override-redirect windows aside) is reported to mappedWindows, as
    // soon as the server tells of it.
    void followWindowsOf(pid_t pid);
    struct Mapped {
        XWindowId window = 0;
        bool first = false;  // the window's first map; else it is mapped again
        bool operator==(const Mapped&) const = default;
    };
    // The maps of followed windows since the last call, oldest first, from the events that
    // came so far.
    std::vector<Mapped> mappedWindows();
    // One more followed window is expected: its first map is withdrawn as soon as the server
    // tells of it, whatever the caller is waiting for meanwhile (a window the host asked for
    // must not be seen before the program shows it). forgetExpectedWindow takes one back (the
    // window never came).
    void expectWindow();
    void forgetExpectedWindow();
    // The title an expected window gets as it is withdrawn, in place of the one its maker gave
    // it (the page's address, for Chromium): a window manager may still map it for a moment
    // (none when empty).
    void setWithdrawnTitle(const std::string& utf8);
    // Moves and sizes the client area (root coordinates) through the window manager.
    void moveResize(XWindowId w, const XRect& r);
    void flush();
    // The connection's Xlib Display*, for pieces that set window properties of their own.
    void* nativeDisplay() const;

private:
    struct Impl;
    explicit X11Desktop(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace cefhx
