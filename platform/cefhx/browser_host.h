// The browser host: one Chromium over the DevTools pipe, driven from the process's message
// loop, with one page target per program window. Everything here runs on the loop thread except
// postTask.
#pragma once

#include <json/json.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/cefhx/cdp_connection.h"
#include "platform/cefhx/chromium_process.h"
#include "platform/cefhx/devtools_transport.h"
#include "platform/cefhx/host_window.h"
#include "platform/cefhx/page_events.h"
#include "platform/cefhx/single_instance.h"
#include "platform/cefhx/target_tracker.h"
#include "platform/cefhx/x11_desktop.h"
#include "platform/cefhx/x11_pointer_drag.h"
#include "runtime/value.h"

namespace cefhx {

class BrowserHost {
public:
    // The process's one host.
    static BrowserHost& instance();

    // Binds the message loop to the calling thread when nothing has yet; false on failure.
    bool ensureLoop();

    // cef_app_main: starts Chromium, calls ready once, runs the loop until quit, then closes
    // every window, ends Chromium and takes the process's windows out of the loop's registry.
    // Returns at once when quit came first. Answers the code the program should end with: 0
    // after a quit; kFailureExit, with one line on standard error, when the windows cannot
    // be shown (no browser, no usable display) or the browser ended on its own; 128 + the
    // signal after SIGINT or SIGTERM, which quit the program as its own quit does.
    int runMain(const rt::Value& ready, const rt::Value& settings);
    // The options runMain starts Chromium with: the settings object's fields read by name, then
    // the environment (CEFHX_CHROMIUM, CEFHX_HEADLESS, CEFHX_PROFILE_DIR, CEFHX_BROWSER_LOG);
    // fails when no browser is found or there is no display to show the windows on.
    static morvick::Expected<ChromiumOptions> optionsFrom(const rt::Value& settings);
    // The program's application class (cef_app_setglobalapp): a quit signal calls its "quit".
    void setGlobalApp(const rt::Value& app) { globalApp_ = app; }
    // Starts Chromium and attaches to its page targets; answers what failed when it could not.
    morvick::Expected<void> start(const ChromiumOptions& options);
    // Reads the browser's messages from eventFd and writes commands to commandFd.
    void connect(int commandFd, int eventFd);
    // Talks to the browser through another transport (tests: a recording fake); it must stay
    // until the host is connected elsewhere.
    void connect(DevToolsTransport& transport);
    // Ends the loop run by runMain (or marks the quit when none runs yet).
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }
    // Closes every window (on_destroy) and ends Chromium, leaving no process behind.
    void shutdown();

    bool started() const { return transport_->isOpen(); }
    pid_t browserPid() const { return chromium_.pid(); }
    const ChromiumOptions& options() const { return options_; }
    // The pipe, when the host started Chromium or was connected to file descriptors.
    CdpConnection& cdp() { return cdp_; }
    // The connection in use (Chromium's pipe, or the transport given to connect()).
    DevToolsTransport& devTools() { return *transport_; }
    SingleInstance& singleInstance() { return instance_; }
    // The host's X display connection; null headless or without X.
    X11Desktop* desktop() const { return desktop_.get(); }
    // The screen and the work area the system metrics describe, in the program's pixels: the
    // X display's (looked at now when the host has not opened it yet), else the headless screen.
    void screenArea(XRect* screen, XRect* workArea);

    void setFilterPaths(std::vector<std::string> paths);
    const std::vector<std::string>& filterPaths() const { return filterPaths_; }

    // Windows. A handle is the loop window's number as an Int.
    rt::Value createWindow(int width, int height, int flags, const rt::Value& object,
                           const rt::Value& browser);
    std::shared_ptr<HostWindow> window(const rt::Value& handle) const;
    std::shared_ptr<HostWindow> windowByHwnd(ml_hwnd hwnd) const;
    std::vector<std::shared_ptr<HostWindow>> windows() const;
    // Asks on_close and destroys the window when it answers true.
    bool closeWindow(const std::shared_ptr<HostWindow>& w);
    // Raises onBeforeClose, closes the target, calls on_destroy and forgets the window.
    void destroyWindow(const std::shared_ptr<HostWindow>& w);
    void showWindow(const std::shared_ptr<HostWindow>& w, bool visible);
    void setWindowProperty(const std::shared_ptr<HostWindow>& w, WindowProperty id,
                           const rt::Value& v);
    // With a display (browser_host_desktop.cpp; no-ops without one or before the window's X
    // window is found): the native title, a pointer drag that moves or sizes the window while
    // button 1 stays down, and a rounded bounding region (rect as left, top, right, bottom).
    void setNativeTitle(const std::shared_ptr<HostWindow>& w, const std::string& title);
    void dragWindow(const std::shared_ptr<HostWindow>& w, MoveResize what);
    void setWindowRound(const std::shared_ptr<HostWindow>& w, int left, int top, int right,
                        int bottom, int cornerWidth, int cornerHeight);
    // Makes w a modal dialog of owner on the desktop (host-owned boxes and menus).
    void setWindowOwner(const std::shared_ptr<HostWindow>& w, ml_hwnd owner);
    // Raises "on_task" with the delay value on the window after delayMs. Any thread.
    static bool postTask(ml_hwnd hwnd, const rt::Value& delay);
    // Delivers a system message to every window whose message hook is on.
    void broadcastSystemMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);

    // A command on the window's page session without waiting; false when it has none.
    bool sendToPage(HostWindow& w, const std::string& method, const Json::Value& params,
                    DevToolsTransport::Reply reply = {});
    // A command on the page session, waited for up to kCallTimeoutMs.
    morvick::Expected<Json::Value> callPage(HostWindow& w, const std::string& method,
                                            const Json::Value& params);

    static constexpr int kCallTimeoutMs = 10000;
    // The exit code for windows that cannot be shown or a browser that went away.
    static constexpr int kFailureExit = 1;
    // The name of the page binding behind the bridge.
    static constexpr const char* kBindingName = "__cefhxCall";
    // How long a second copy of Chromium may take to hand over its window.
    static constexpr int kAppWindowTimeoutMs = 20000;
    // How long a loaded window the program shows may wait for its page's title to be read.
    static constexpr int kTitleReadTimeoutMs = 2000;

private:
    BrowserHost();

    static intptr_t windowProc(ml_hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                               void* user);
    intptr_t handleMessage(ml_hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
    void onEvent(const Json::Value& message);
    void onBrowserClosed();
    // SIGINT or SIGTERM: the program quits as its own quit does, then ends with 128 + number.
    void onQuitSignal(int number);
    void createTarget(const std::shared_ptr<HostWindow>& w);
    void setUpSession(const std::shared_ptr<HostWindow>& w);
    void applyBounds(HostWindow& w);
    // The desktop's part in page events: a window shown before its start page had loaded goes
    // on screen now, and the native title is put back after Chromium wrote the page's.
    void onMainFrameLoaded(const std::shared_ptr<HostWindow>& w, const std::string& url);
    void onTitleReported(HostWindow& w);
    // With a display: reads the page's own title (document.title); the answer gives the X
    // window the title it should carry (desktopTitle) and lets a window waiting for its title
    // go on screen. When `bounded`, the window goes on screen after kTitleReadTimeoutMs even
    // without an answer.
    void readPageTitle(const std::shared_ptr<HostWindow>& w, bool bounded);
    void onPageTitleRead(ml_hwnd hwnd, uint64_t read, const std::string* title);
    static void titleReadTimedOut(void* read);
    // Ends the wait for the title of the window's start page: it may go on screen now.
    void titleKnown(const std::shared_ptr<HostWindow>& w);
    // The title the window's X window carries: the program's native title, else the page's
    // own; a page without a title, or one not read yet, has the program's name (Chromium would
    // show the page's address).
    static std::string desktopTitle(const HostWindow& w);
    void applyTitle(HostWindow& w);
    // Application windows with a display, one second copy of Chromium at a time: the next
    // attached page without an opener is the launching window's.
    void queueAppWindow(const std::shared_ptr<HostWindow>& w);
    void launchNextAppWindow();
    bool claimAppWindow(const Json::Value& targetInfo, const std::string& sessionId);
    static void appWindowLaunchTimedOut(void* launch);
    void onAppWindowLaunchTimeout(uint64_t launch);
    // An X window Chromium mapped: a new one goes to the next application window waiting for
    // one (they come in the order they were asked for), withdrawn until the program shows the
    // window; one mapped again while the program has not shown it is withdrawn again. New
    // windows of Chromium's own (a popup the program let open) are left as they are.
    void onXWindowMapped(const X11Desktop::Mapped& mapped);
    void applyDesktopState(HostWindow& w);
    // Maps a withdrawn window that the program shows, at its place and size.
    void putOnScreen(HostWindow& w);
    // A window's page went away without the host closing it (the desktop closed its window,
    // window.close()): on_close decides; a window it keeps gets a new page.
    void onPageGone(const std::shared_ptr<HostWindow>& w);
    void applyShape(HostWindow& w);
    // Takes the size and place the desktop shows for the window into its properties (in the
    // program's pixels); a new size reaches the program as on_size.
    void followGeometry(HostWindow& w);
    void applyOwner(HostWindow& w);
    // Puts a window's rounded shape back when Chromium replaced it (it sets shapes of its own
    // on size and state changes); runs when the X connection has events, and soon after the
    // host used the connection (events may wait in Xlib's queue then).
    void onDesktopEvents();
    void checkDesktopSoon();
    // After each message the loop dispatched: events the host's own requests read off the X
    // connection wait in Xlib's queue, where its descriptor no longer tells of them.
    void afterDispatch();
    static void desktopReadable(int fd, unsigned revents, void* arg);
    // Stops watching the X connection and closes it.
    void closeDesktop();

    ChromiumOptions options_;
    ChromiumProcess chromium_;
    CdpConnection cdp_;
    DevToolsTransport* transport_ = &cdp_;
    SingleInstance instance_;
    bool quitRequested_ = false;
    bool running_ = false;
    bool mainEntered_ = false;
    int exitCode_ = 0;
    rt::Value globalApp_;
    std::vector<std::string> filterPaths_;
    WindowMap windows_;
    TargetTracker tracker_;
    PageEvents events_;
    std::unique_ptr<X11Desktop> desktop_;
    // The program's icon on every window (program_icon.h), read once at the start.
    std::vector<unsigned long> programIcon_;
    uint64_t desktopWatch_ = 0;
    bool desktopCheckPosted_ = false;
    std::deque<ml_hwnd> appQueue_;
    // Application windows asked of Chromium whose X window has not been mapped yet, in order.
    std::deque<ml_hwnd> awaitingXWindow_;
    // Every X window a window of the program had, also of windows since destroyed.
    std::set<XWindowId> programXWindows_;
    ml_hwnd appLaunching_ = 0;
    uint64_t appLaunchNumber_ = 0;
    std::shared_ptr<PointerDrag> drag_;
};

}  // namespace cefhx
