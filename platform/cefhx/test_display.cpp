/*
 * Starts a private X display for tests and answers questions about the windows on it. The
 * constructor picks one of two paths: headless weston, whose Xwayland display is found by reading
 * weston's log, or Xvfb, which reports a free display number through a pipe and may be joined by
 * openbox, fluxbox or icewm. In both cases it sets DISPLAY and waits on the root window until the
 * window manager has announced itself. Most queries read EWMH properties through the longs helper,
 * some go to an XClients made on first use, and input is faked with XTest and synced. The
 * destructor closes the connection, terminates and reaps the child processes, and removes any
 * temporary folder.
 */
#include "platform/cefhx/test_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace cefhx::testing {
namespace {

// Casts the untyped handle kept in display_ back to an Xlib Display.
Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// The child gets `env`'s variables (name, value) besides the test's own.
pid_t spawn(std::vector<std::string> args, int keepFd,
            const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // The argv pointers point into args, which is taken by value, so they stay valid until execvp
    // runs in the child.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork for ") + args[0] + ": " + strerror(errno));
    // In the child, stdio goes to /dev/null and descriptors 3 to 1023 are closed so the server or
    // window manager holds none of the test's files. keepFd is the exception: Xvfb needs its end
    // of the pipe to write its display number.
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keepFd) close(fd);
        }
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execvp(argv[0], argv.data());
        // This is reached only when exec fails. _exit skips the atexit handlers and the stdio
        // buffers the child inherited from the test.
        _exit(127);
    }
    return pid;
}

void endProcess(pid_t pid) {
    // A pid of zero or less means the process was never started or has already been reaped.
    // SIGTERM is sent first, then the process is waited for so no zombie is left.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// 32-bit items of a property.
std::vector<long> longs(Display* d, Window w, const char* name, Atom type, long most = 1024) {
    std::vector<long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to `most` 32-bit items from offset 0. Xlib hands format-32 data back one item per
    // long. A missing property, a different type or another format gives an empty vector.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, most, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        auto* items = reinterpret_cast<long*>(data);
        out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
}

// The X display weston's Xwayland listens on, as weston's log names it ("xserver listening on
// display :N"); empty when the log does not name one yet.
std::string xwaylandDisplay(const std::string& log) {
    const std::string said = "xserver listening on display ";
    const size_t at = log.find(said);
    if (at == std::string::npos) return "";
    const size_t from = at + said.size();
    // For a log holding "xserver listening on display :1\n", from points at ':' and end at '\n',
    // so ":1" is returned.
    const size_t end = log.find_first_not_of(":0123456789", from);
    if (end == std::string::npos) return "";  // the line is not whole yet
    return log.substr(from, end - from);
}

std::string fileText(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

}  // namespace

void TestDisplay::startWeston(const Options& options) {
    // mkdtemp makes a unique folder that only this user can enter. It becomes weston's
    // XDG_RUNTIME_DIR, holding its socket and log, and is kept in home_ so the destructor removes
    // it.
    char runtime[] = "/tmp/test-weston-XXXXXX";
    if (!mkdtemp(runtime)) throw std::runtime_error("no runtime folder for weston");
    home_ = runtime;
    wayland_ = home_ + "/wayland-test";
    const std::string log = home_ + "/weston.log";
    // Weston names its Xwayland display only in its log: the log is read each time the folder
    // says it was written, so the display is known as soon as weston has written it.
    const int watch = inotify_init1(IN_CLOEXEC);
    // The watch is set up before weston starts, so no write to the log can come before it.
    if (watch < 0 || inotify_add_watch(watch, home_.c_str(), IN_CREATE | IN_MODIFY) < 0) {
        if (watch >= 0) close(watch);
        throw std::runtime_error("cannot watch weston's folder " + home_ + ": " + strerror(errno));
    }
    // --socket takes a name relative to the runtime folder: here "wayland-test".
    windowManager_ = spawn(
        {"weston", "--backend=headless-backend.so", "--xwayland",
         "--socket=" + wayland_.substr(home_.size() + 1), "--log=" + log, "--idle-time=0",
         "--width=" + std::to_string(options.width), "--height=" + std::to_string(options.height)},
        -1, {{"XDG_RUNTIME_DIR", home_}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    // Each pass re-reads the whole log and leaves the loop once a complete display name appears in
    // it.
    while ((name_ = xwaylandDisplay(text = fileText(log))).empty()) {
        int status = 0;
        // Reaping with WNOHANG detects an early exit without blocking. windowManager_ is set to -1
        // so endProcess does not signal or wait for a pid already reaped.
        if (waitpid(windowManager_, &status, WNOHANG) == windowManager_) {
            windowManager_ = -1;
            close(watch);
            throw std::runtime_error(
                "weston ended before it named its X display (is the package "
                "weston with xwayland there?):\n" +
                text);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            close(watch);
            throw std::runtime_error("weston named no X display in its log " + log + ":\n" + text);
        }
        // The poll waits up to a second for folder events, and the read drains them so the next
        // poll blocks again. The timeout also lets the exit and deadline checks run when nothing
        // is written.
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 1000) > 0) {
            char events[4096];
            [[maybe_unused]] const ssize_t drained = read(watch, events, sizeof events);
        }
    }
    close(watch);
}

TestDisplay::TestDisplay(const Options& options) {
    const int width = options.width;
    const int height = options.height;
    if (options.windowManager == "weston") {
        startWeston(options);
        // DISPLAY is set so the clients the test starts later connect to this server.
        setenv("DISPLAY", name_.c_str(), 1);
        // Xwayland starts when its first client connects, and weston's window manager with it.
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) throw std::runtime_error("cannot open weston's X display " + name_);
        Display* d = dpy(display_);
        Window root = DefaultRootWindow(d);
        // Property changes on the root make the connection readable, which wakes the poll below
        // when the window manager sets its check property.
        XSelectInput(d, root, PropertyChangeMask);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (longs(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("weston's window manager did not start on " + name_);
            }
            // The loop blocks on the socket only when no events are queued. Queued events are read
            // and thrown away; they serve only to wake the loop.
            if (XPending(d) == 0) {
                pollfd p{ConnectionNumber(d), POLLIN, 0};
                poll(&p, 1, 1000);
            }
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
            }
        }
        return;
    }
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe for Xvfb's display number");
    // Xvfb picks a free display and writes its number to the descriptor: no guessing, no clash
    // with other servers on the machine.
    server_ =
        spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
              ready[1]);
    // The parent's copy of the write end is closed so the read below sees end of file if Xvfb
    // exits without writing; otherwise it would block forever.
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start (is the package xvfb there?)");
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) throw std::runtime_error("cannot open the display " + name_);
    Display* d = dpy(display_);
    Window root = DefaultRootWindow(d);
    // The default of 96 needs no resource; any other value is written to the root's
    // RESOURCE_MANAGER as an Xft.dpi line.
    if (options.dpi != 96) {
        // As xrdb puts it; the server keeps it while this connection stays open.
        const std::string resources = "Xft.dpi:\t" + std::to_string(options.dpi) + "\n";
        XChangeProperty(d, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        XSync(d, False);
    }
    if (options.windowManager.empty()) return;
    // Only these three window managers are accepted; any other non-empty name throws.
    if (options.windowManager != "openbox" && options.windowManager != "fluxbox" &&
        options.windowManager != "icewm") {
        throw std::runtime_error("no such test window manager: " + options.windowManager);
    }
    XSelectInput(d, root, PropertyChangeMask);
    // Only fluxbox gets a home folder, so env carries HOME for it alone.
    if (options.windowManager == "fluxbox") {
        // It writes its settings into the home folder: a folder of the display's own.
        char home[] = "/tmp/test-display-home-XXXXXX";
        if (!mkdtemp(home)) throw std::runtime_error("no home folder for fluxbox");
        home_ = home;
    }
    std::vector<std::pair<std::string, std::string>> env;
    if (!home_.empty()) env.emplace_back("HOME", home_);
    windowManager_ = spawn({options.windowManager}, -1, env);
    // The window manager runs once it has announced itself on the root window, and manages
    // windows once it lists its clients (icewm announces itself before).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both properties must be present: the check window shows the window manager runs, and the
    // work area shows it has begun to manage windows.
    while (longs(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty() ||
           longs(d, root, "_NET_WORKAREA", XA_CARDINAL).empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error(options.windowManager + " did not start on " + name_);
        }
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 1000);
        }
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
}

TestDisplay::~TestDisplay() {
    // The connection is closed before the window manager and then the server are ended.
    if (display_) XCloseDisplay(dpy(display_));
    endProcess(windowManager_);
    endProcess(server_);
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

XClients& TestDisplay::x() {
    // The XClients is made on first use and shares this display's connection.
    if (!x_) x_ = std::make_unique<XClients>(display_);
    return *x_;
}

std::vector<XWindowId> TestDisplay::viewableClients() {
    Display* d = dpy(display_);
    std::vector<XWindowId> out;
    for (long w : longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
        XWindowAttributes a{};
        // IsViewable needs the window and all its ancestors mapped, so clients that are merely
        // listed are left out.
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) out.push_back(w);
    }
    return out;
}

std::string TestDisplay::title(XWindowId w) {
    return x().title(w);
}

XWindowId TestDisplay::topLevelTitled(const std::string& title) {
    return x().topLevelTitled(title);
}

XRect TestDisplay::clientArea(XWindowId w) {
    Display* d = dpy(display_);
    XWindowAttributes a{};
    // A window that cannot be queried gives an empty rectangle.
    if (!XGetWindowAttributes(d, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The window's origin is translated into root coordinates; width and height are the window's
    // own, without any frame.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::vector<XWindowId> TestDisplay::windowsTitled(const std::string& wanted) {
    Display* d = dpy(display_);
    std::vector<XWindowId> out;
    // Top-level windows, and the clients inside a window manager's frames (two levels down).
    std::vector<std::pair<Window, int>> pending{{DefaultRootWindow(d), 0}};
    while (!pending.empty()) {
        const auto [w, depth] = pending.back();
        pending.pop_back();
        // The root itself, at depth 0, is never compared.
        if (depth > 0 && title(w) == wanted) out.push_back(w);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (depth < 3 && XQueryTree(d, w, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) pending.emplace_back(children[i], depth + 1);
        }
        if (children) XFree(children);
    }
    return out;
}

long TestDisplay::wmState(XWindowId w) {
    return x().wmState(w);
}

bool TestDisplay::viewable(XWindowId w) {
    return x().viewable(w);
}

XRect TestDisplay::outerArea(XWindowId w) {
    Display* d = dpy(display_);
    Window top = w;
    // Climbs the parents until the next one is the root. Under a reparenting window manager that
    // top window is the frame, so its area includes the decorations.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, top, &root, &parent, &children, &count)) return {};
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    return clientArea(top);
}

std::vector<long> TestDisplay::frameExtents(XWindowId w) {
    return longs(dpy(display_), w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
}

std::vector<uint32_t> TestDisplay::netWmIcon(XWindowId w) {
    std::vector<uint32_t> out;
    // The limit of 1<<20 items leaves room for several icon sizes. Each EWMH icon is a width, a
    // height and then one ARGB pixel per item; items are cut to 32 bits.
    for (long item : longs(dpy(display_), w, "_NET_WM_ICON", XA_CARDINAL, 1 << 20)) {
        out.push_back(static_cast<uint32_t>(item));
    }
    return out;
}

std::vector<std::string> TestDisplay::netWmState(XWindowId w) {
    Display* d = dpy(display_);
    std::vector<std::string> out;
    // Each state atom is turned into its name; a window without the property gives an empty list.
    for (long atom : longs(d, w, "_NET_WM_STATE", XA_ATOM)) {
        if (char* name = XGetAtomName(d, atom)) {
            out.push_back(name);
            XFree(name);
        }
    }
    return out;
}

XWindowId TestDisplay::activeWindow() {
    Display* d = dpy(display_);
    std::vector<long> active = longs(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // 0 when the root has no active window property.
    return active.empty() ? 0 : active[0];
}

XWindowId TestDisplay::transientFor(XWindowId w) {
    Window owner = 0;
    // 0 when the window has no WM_TRANSIENT_FOR hint.
    return XGetTransientForHint(dpy(display_), w, &owner) ? owner : 0;
}

void TestDisplay::movePointer(int x, int y) {
    Display* d = dpy(display_);
    XTestFakeMotionEvent(d, 0, x, y, CurrentTime);
    XSync(d, False);
    // The server queues fake input and moves the pointer when it works through that queue,
    // which on a busy machine may come after another client's next request (a menu that opens
    // at the pointer): the move is done once the server reports the pointer there. A point off
    // the screen is never reached; the wait ends with the time allowed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        // The wait ends when the query fails, when the pointer is at the point or when the ten
        // seconds run out. Between tries, sched_yield gives the CPU to the server.
        if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &winX, &winY,
                           &mask) ||
            (rootX == x && rootY == y) || std::chrono::steady_clock::now() > until) {
            return;
        }
        sched_yield();
    }
}

void TestDisplay::button1(bool down) {
    // XSync flushes the request and waits for the server, so the button event is queued there
    // before this returns.
    XTestFakeButtonEvent(dpy(display_), 1, down, CurrentTime);
    XSync(dpy(display_), False);
}

void TestDisplay::click(int x, int y) {
    movePointer(x, y);
    button1(true);
    button1(false);
}

void TestDisplay::key(const std::string& keysym) {
    Display* d = dpy(display_);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

void TestDisplay::askToClose(XWindowId w) {
    Display* d = dpy(display_);
    // The same WM_DELETE_WINDOW client message a window manager sends for its close button, sent
    // straight to the window.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

std::vector<XRect> TestDisplay::boundingShape(XWindowId w) {
    Display* d = dpy(display_);
    std::vector<XRect> out;
    int count = 0, ordering = 0;
    // Returns no rectangles when the request fails; rects may then be null, which the free below
    // allows for.
    XRectangle* rects = XShapeGetRectangles(d, w, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i) {
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    }
    if (rects) XFree(rects);
    return out;
}

XRect TestDisplay::workArea() {
    Display* d = dpy(display_);
    std::vector<long> area = longs(d, DefaultRootWindow(d), "_NET_WORKAREA", XA_CARDINAL);
    // The first four values are x, y, width and height of the first desktop's work area. Without
    // them the whole screen is returned.
    if (area.size() >= 4) {
        return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                static_cast<int>(area[3])};
    }
    return {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

std::vector<unsigned char> TestDisplay::screenRgb(int* width, int* height) {
    Display* d = dpy(display_);
    Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    std::vector<unsigned char> rgb;
    XImage* image = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    // When the image cannot be read, width and height are left untouched and the vector is empty.
    if (!image) return rgb;
    *width = a.width;
    *height = a.height;
    rgb.reserve(static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            // Each mask is applied and then shifted into a byte. With a red mask of 0xff0000, a
            // pixel 0x336699 gives 0x33.
            rgb.push_back(static_cast<unsigned char>((p & image->red_mask) >> 16));
            rgb.push_back(static_cast<unsigned char>((p & image->green_mask) >> 8));
            rgb.push_back(static_cast<unsigned char>(p & image->blue_mask));
        }
    }
    XDestroyImage(image);
    return rgb;
}

}  // namespace cefhx::testing
