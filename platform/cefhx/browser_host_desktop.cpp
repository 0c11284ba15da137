// The browser host's windows on a display: application windows opened through a second copy of
// Chromium, and what the host does to their X windows itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "platform/cefhx/browser_host.h"
#include "platform/cefhx/json_fields.h"
#include "platform/cefhx/utf8.h"
#include "platform/cefhx/window_identity.h"
#include "platform/cefhx/window_messages.h"

namespace cefhx {
namespace {

// The page of an application window without an address: empty, and one the browser takes for an
// application (it opens an ordinary tabbed window for about:blank).
constexpr const char* kBlankAppPage = "data:text/html,";

// The longest page title the host puts on a window, in bytes.
constexpr size_t kMaxTitleBytes = 4096;

}  // namespace

void BrowserHost::queueAppWindow(const std::shared_ptr<HostWindow>& w) {
    TargetTracker::markRequested(*w);
    appQueue_.push_back(w->hwnd());
    if (!appLaunching_) launchNextAppWindow();
}

void BrowserHost::launchNextAppWindow() {
    while (!appLaunching_ && !appQueue_.empty()) {
        std::shared_ptr<HostWindow> w = windowByHwnd(appQueue_.front());
        appQueue_.pop_front();
        if (!w || w->destroying) continue;
        // On its page, as a headless window is (createTarget): it waits for the debugger.
        const std::string& url = w->startUrl.empty() ? std::string(kBlankAppPage) : w->startUrl;
        if (morvick::Expected<void> opened = chromium_.openAppWindow(options_, url); !opened) {
            std::fprintf(stderr, "cefhx: creating the window %u: %s\n", w->hwnd(),
                         opened.error().c_str());
            TargetTracker::abandon(*w);
            continue;
        }
        appLaunching_ = w->hwnd();
        if (desktop_) {
            awaitingXWindow_.push_back(w->hwnd());
            desktop_->expectWindow();
        }
        const uint64_t launch = ++appLaunchNumber_;
        auto* timeout = new uint64_t(launch);
        if (ml_post_task(&BrowserHost::appWindowLaunchTimedOut, timeout, kAppWindowTimeoutMs) !=
            ML_OK) {
            delete timeout;
        }
    }
    tracker_.releaseUnclaimed();
}

void BrowserHost::appWindowLaunchTimedOut(void* arg) {
    std::unique_ptr<uint64_t> launch(static_cast<uint64_t*>(arg));
    instance().onAppWindowLaunchTimeout(*launch);
}

void BrowserHost::onAppWindowLaunchTimeout(uint64_t launch) {
    if (launch != appLaunchNumber_ || !appLaunching_) return;
    if (std::shared_ptr<HostWindow> w = windowByHwnd(appLaunching_)) {
        std::fprintf(stderr, "cefhx: creating the window %u: the browser opened none\n", w->hwnd());
        TargetTracker::abandon(*w);
    }
    if (std::erase(awaitingXWindow_, appLaunching_) > 0 && desktop_) {
        desktop_->forgetExpectedWindow();
    }
    appLaunching_ = 0;
    launchNextAppWindow();
}

bool BrowserHost::claimAppWindow(const Json::Value& info, const std::string& sessionId) {
    // A page a program page opened names its opener; only the window asked for has none.
    if (options_.headless || !appLaunching_ || !optionalText(info, "openerId").empty()) {
        return false;
    }
    std::shared_ptr<HostWindow> w = windowByHwnd(appLaunching_);
    appLaunching_ = 0;
    const std::string targetId = textField(info, "targetId");
    if (!w || w->destroying) {
        tracker_.closeTarget(targetId);
    } else {
        tracker_.claim(w, targetId, sessionId);
    }
    launchNextAppWindow();
    return true;
}

void BrowserHost::onXWindowMapped(const X11Desktop::Mapped& mapped) {
    const XWindowId x = mapped.window;
    if (!mapped.first) {
        // Chromium maps a window again on some state changes, and one it is closing: a window
        // the program has not shown (or no longer has) goes off the screen again.
        for (const auto& [hwnd, w] : windows_) {
            if (w->xWindow != x) continue;
            if (!w->visible) desktop_->hide(x);
            return;
        }
        if (programXWindows_.count(x)) desktop_->hide(x);
        return;
    }
    while (!awaitingXWindow_.empty()) {
        std::shared_ptr<HostWindow> w = windowByHwnd(awaitingXWindow_.front());
        awaitingXWindow_.pop_front();
        if (!w) continue;
        w->xWindow = x;
        programXWindows_.insert(x);
        // Off the screen at once: Chromium maps an application window as it makes it, before
        // its page has drawn anything, and the program shows its windows itself.
        desktop_->hide(x);
        if (!w->destroying) applyDesktopState(*w);
        return;
    }
}

void BrowserHost::applyDesktopState(HostWindow& w) {
    if (!desktop_ || !w.xWindow) return;
    std::shared_ptr<HostWindow> belongsTo = windowByHwnd(w.belongsTo);
    setWindowIdentity(*desktop_, w.xWindow, w.role, belongsTo ? belongsTo->xWindow : 0,
                      programIcon_);
    applyOwner(w);
    // Dialogs found before their owner get it now.
    for (const auto& [hwnd, other] : windows_) {
        if (other->owner == w.hwnd()) applyOwner(*other);
    }
    desktop_->setDecorated(w.xWindow, w.flagProperty(WindowProperty::Caption));
    applyTitle(w);
    applyShape(w);
    if (w.visible) putOnScreen(w);
    applyBounds(w);
}

void BrowserHost::putOnScreen(HostWindow& w) {
    // Chromium takes no bounds while its window is withdrawn: a window in the normal state is
    // mapped at its place and size, not where Chromium first put it.
    if (!w.flagProperty(WindowProperty::Maximized) && !w.flagProperty(WindowProperty::FullScreen)) {
        const XRect bounds{w.intProperty(WindowProperty::Left), w.intProperty(WindowProperty::Top),
                           w.intProperty(WindowProperty::Width),
                           w.intProperty(WindowProperty::Height)};
        desktop_->moveResize(w.xWindow, toDisplayPixels(bounds, desktop_->scale()));
    }
    // Chromium may have put its own hints back while the window was off the screen.
    applyOwner(w);
    // Never on screen under the page's address.
    applyTitle(w);
    // A minimised window (one kept after a close from the desktop) goes back minimised without
    // passing through the screen.
    if (w.flagProperty(WindowProperty::Minimized)) {
        desktop_->showIconic(w.xWindow);
    } else {
        desktop_->show(w.xWindow);
    }
}

void BrowserHost::applyShape(HostWindow& w) {
    if (!desktop_ || !w.xWindow) return;
    if (w.round.size() != 6) {
        desktop_->setShape(w.xWindow, {});
        return;
    }
    // The region is in the program's pixels: each edge and the corners at the display's.
    const double scale = desktop_->scale();
    int px[6];
    for (size_t i = 0; i < 6; ++i) px[i] = toDisplayPixels(w.round[i], scale);
    const XRect area = desktop_->geometry(w.xWindow);
    const std::vector<XRect> wanted =
        roundedShape(px[0], px[1], px[2], px[3], px[4], px[5], area.width, area.height);
    desktop_->watchShape(w.xWindow);
    if (desktop_->shape(w.xWindow) != wanted) desktop_->setShape(w.xWindow, wanted);
    checkDesktopSoon();
}

void BrowserHost::followGeometry(HostWindow& w) {
    if (!desktop_ || !w.xWindow || w.destroying || !desktop_->viewable(w.xWindow)) return;
    const XRect area = toProgramPixels(desktop_->geometry(w.xWindow), desktop_->scale());
    if (area.width <= 0 || area.height <= 0) return;
    const bool sized = area.width != w.intProperty(WindowProperty::Width) ||
                       area.height != w.intProperty(WindowProperty::Height);
    w.setProperty(WindowProperty::Left, area.x);
    w.setProperty(WindowProperty::Top, area.y);
    w.setProperty(WindowProperty::Width, area.width);
    w.setProperty(WindowProperty::Height, area.height);
    // The shape is clipped to the window: a new size needs it again, and the program's on_size
    // may give a region of its own for the size.
    applyShape(w);
    if (sized) ml_post(w.hwnd(), kSizedMessage, 0, 0);
}

void BrowserHost::desktopReadable(int, unsigned, void* arg) {
    static_cast<BrowserHost*>(arg)->onDesktopEvents();
}

void BrowserHost::checkDesktopSoon() {
    if (desktopCheckPosted_) return;
    desktopCheckPosted_ = true;
    ml_post_task(
        [](void*) {
            BrowserHost& host = instance();
            host.desktopCheckPosted_ = false;
            host.onDesktopEvents();
        },
        nullptr, 0);
}

void BrowserHost::onDesktopEvents() {
    if (!desktop_) return;
    for (const X11Desktop::Mapped& mapped : desktop_->mappedWindows()) onXWindowMapped(mapped);
    for (XWindowId changed : desktop_->geometryChanges()) {
        for (const auto& [hwnd, w] : windows_) {
            if (w->xWindow == changed) followGeometry(*w);
        }
    }
    // Chromium writes the page's title on its window whenever it changes: the program's
    // native title goes back. Without one, the title the host gave goes back until the start
    // page's title has been read; after that the page's title is read again, and the answer
    // gives the window its title (the program's name when the page dropped its own, where
    // Chromium writes the page's address).
    const std::vector<XWindowId> retitled = desktop_->titleChanges();
    for (const auto& [hwnd, w] : windows_) {
        if (!w->xWindow || w->destroying) continue;
        if (!w->nativeTitle.empty()) {
            if (desktop_->title(w->xWindow) != w->nativeTitle) {
                desktop_->setTitle(w->xWindow, w->nativeTitle);
            }
        } else if (std::find(retitled.begin(), retitled.end(), w->xWindow) != retitled.end() &&
                   desktop_->title(w->xWindow) != desktopTitle(*w)) {
            if (w->loaded) {
                readPageTitle(w, false);
            } else {
                applyTitle(*w);
            }
        }
    }
    // Chromium sets its own icon on its windows (as a page loads, too): the program's goes back.
    for (XWindowId changed : desktop_->iconChanges()) {
        if (programIcon_.empty() || !programXWindows_.count(changed)) continue;
        if (desktop_->icon(changed) != programIcon_) desktop_->setIcon(changed, programIcon_);
    }
    for (XWindowId changed : desktop_->shapeChanges()) {
        for (const auto& [hwnd, w] : windows_) {
            if (w->xWindow == changed && !w->destroying && w->round.size() == 6) applyShape(*w);
        }
    }
}

void BrowserHost::applyOwner(HostWindow& w) {
    std::shared_ptr<HostWindow> owner = windowByHwnd(w.owner);
    if (!desktop_ || !w.xWindow || !owner || !owner->xWindow) return;
    desktop_->setOwner(w.xWindow, owner->xWindow);
}

void BrowserHost::setWindowOwner(const std::shared_ptr<HostWindow>& w, ml_hwnd owner) {
    w->owner = owner;
    applyOwner(*w);
}

void BrowserHost::setNativeTitle(const std::shared_ptr<HostWindow>& w, const std::string& title) {
    w->nativeTitle = title;
    if (desktop_ && w->xWindow) desktop_->setTitle(w->xWindow, title);
}

std::string BrowserHost::desktopTitle(const HostWindow& w) {
    if (!w.nativeTitle.empty()) return w.nativeTitle;
    if (!w.pageTitle.empty()) return w.pageTitle;
    return kProgramClass;
}

void BrowserHost::applyTitle(HostWindow& w) {
    if (!desktop_ || !w.xWindow) return;
    const std::string title = desktopTitle(w);
    if (desktop_->title(w.xWindow) != title) desktop_->setTitle(w.xWindow, title);
}

void BrowserHost::readPageTitle(const std::shared_ptr<HostWindow>& w, bool bounded) {
    if (!w || w->destroying) return;
    const ml_hwnd hwnd = w->hwnd();
    const uint64_t read = ++w->titleReads;
    Json::Value params(Json::objectValue);
    params["expression"] = "document.title";
    params["returnByValue"] = true;
    const bool sent = sendToPage(
        *w, "Runtime.evaluate", params,
        [this, hwnd, read](const Json::Value& result, const std::string& error) {
            // Whatever the page made of document.title, only text is a title, and no longer
            // than the browser keeps one (a cut sequence at the end becomes U+FFFD).
            const Json::Value& value = anyField(anyField(result, "result"), "value");
            const std::string title =
                value.isString() ? validUtf8(value.asString().substr(0, kMaxTitleBytes)) : "";
            onPageTitleRead(hwnd, read, error.empty() && value.isString() ? &title : nullptr);
        });
    if (!sent) {
        onPageTitleRead(hwnd, read, nullptr);
        return;
    }
    if (!bounded) return;
    auto* pending = new std::pair<ml_hwnd, uint64_t>(hwnd, read);
    if (ml_post_task(&BrowserHost::titleReadTimedOut, pending, kTitleReadTimeoutMs) != ML_OK) {
        delete pending;
    }
}

void BrowserHost::titleReadTimedOut(void* arg) {
    std::unique_ptr<std::pair<ml_hwnd, uint64_t>> read(
        static_cast<std::pair<ml_hwnd, uint64_t>*>(arg));
    BrowserHost& host = instance();
    std::shared_ptr<HostWindow> w = host.windowByHwnd(read->first);
    if (!w || w->destroying || !w->titleAwaited || w->titleReads != read->second) return;
    std::fprintf(stderr, "cefhx: the title of window %u was not read within %d ms\n", w->hwnd(),
                 kTitleReadTimeoutMs);
    host.titleKnown(w);
}

void BrowserHost::onPageTitleRead(ml_hwnd hwnd, uint64_t read, const std::string* title) {
    std::shared_ptr<HostWindow> w = windowByHwnd(hwnd);
    // A later read answers for the page as it is now.
    if (!w || w->destroying || read != w->titleReads) return;
    if (title) {
        w->pageTitle = *title;
        w->pageTitleRead = true;
    }
    applyTitle(*w);
    if (w->titleAwaited) titleKnown(w);
}

void BrowserHost::titleKnown(const std::shared_ptr<HostWindow>& w) {
    w->titleAwaited = false;
    w->loaded = true;
    if (w->showWhenLoaded) showWindow(w, true);
}

void BrowserHost::setWindowRound(const std::shared_ptr<HostWindow>& w, int left, int top, int right,
                                 int bottom, int cornerWidth, int cornerHeight) {
    w->round = {left, top, right, bottom, cornerWidth, cornerHeight};
    applyShape(*w);
}

void BrowserHost::dragWindow(const std::shared_ptr<HostWindow>& w, MoveResize what) {
    if (!desktop_ || !w->xWindow) return;
    if (drag_) drag_->stop();
    const ml_hwnd hwnd = w->hwnd();
    drag_ = PointerDrag::start(*desktop_, w->xWindow, what, [this, hwnd](const XRect& moved) {
        std::shared_ptr<HostWindow> w = windowByHwnd(hwnd);
        if (!w || w->destroying || !desktop_) return;
        const XRect last = toProgramPixels(moved, desktop_->scale());
        const bool sized = last.width != w->intProperty(WindowProperty::Width) ||
                           last.height != w->intProperty(WindowProperty::Height);
        w->setProperty(WindowProperty::Left, last.x);
        w->setProperty(WindowProperty::Top, last.y);
        w->setProperty(WindowProperty::Width, last.width);
        w->setProperty(WindowProperty::Height, last.height);
        if (sized) ml_post(hwnd, kSizedMessage, 0, 0);
        checkDesktopSoon();
    });
}

}  // namespace cefhx
