/*
 * Program windows of the lobby, built on CefWindow: they judge each navigation and popup against
 * address rules, serve local resources from memory or the resource archive, answer page calls by
 * name, and size, centre and round themselves when created. onCreate hands the browser's callbacks
 * to this class's methods by name, and those names must match the ones registered in
 * staticClassInfo. onBeforeBrowse packs a request into a Navigation and runs the steps of
 * kNavigationSteps in order until one answers. The site address is shared by all windows:
 * initSiteVar reads it from config on demand, and setConfigVar drops it when the page sets "site",
 * so the next use reads it again.
 */
#include "lobby/app/base_window.h"

#include <algorithm>
#include <utility>

#include "lobby/app/app_windows.h"
#include "lobby/app/config.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/lobby_window.h"
#include "lobby/app/login_window.h"
#include "lobby/app/page_calls.h"
#include "lobby/app/page_prompts.h"
#include "lobby/app/resource_response.h"
#include "lobby/app/screen_metrics.h"
#include "lobby/app/script_text.h"
#include "lobby/app/url_rules.h"
#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/cef_browser.h"
#include "lobby/bindings/cef/cef_frame.h"
#include "lobby/bindings/cef/page_callers.h"
#include "lobby/bindings/cef/rect.h"
#include "lobby/bindings/cef/size.h"
#include "lobby/bindings/syslite/browser.h"
#include "lobby/bindings/syslite/clipboard.h"
#include "lobby/bindings/syslite/tools.h"
#include "runtime/bytes.h"
#include "runtime/class_builder.h"
#include "runtime/create.h"
#include "runtime/strings.h"
#include "runtime/trace.h"

namespace lobby {
namespace {

// Address and scheme of the outside chat service: deployment values. The address loads in the
// window; the scheme leaves the embedded browser.
constexpr std::string_view kChatAddress = "http://chat.morvick.invalid/";
constexpr std::string_view kChatScheme = "morvickchat:";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Downloads the browser leaves to the system's browser.
bool isDownload(std::string_view url) {
    for (std::string_view ext : {".rar", ".exe", ".zip", ".7z", ".apk"}) {
        if (contains(url, ext)) return true;
    }
    return false;
}

// The site address occurs in `url` near its start (within the scheme and host part).
bool isInSite(std::string_view url) {
    // Loads the site from config on first use; with no site, or an empty one, no address is in the
    // site.
    BaseWindow::initSiteVar();
    if (!BaseWindow::siteUrl || BaseWindow::siteUrl->empty()) return false;
    size_t at = url.find(*BaseWindow::siteUrl);
    return at != std::string_view::npos && at <= 9;
}

bool containsSite(std::string_view url) {
    BaseWindow::initSiteVar();
    // Unlike isInSite, the site may occur anywhere in the address.
    return BaseWindow::siteUrl && !BaseWindow::siteUrl->empty() &&
           contains(url, *BaseWindow::siteUrl);
}

void runScript(BaseWindow& window, const std::string& script) {
    rt::Ref<cef::CefFrame> frame = mainFrameOf(rt::Ref<cef::CefWindow>(&window));
    // The script runs in the window's main frame, with the window's address as its source; with no
    // frame, nothing runs.
    if (frame) frame->executeJavaScript(script, window.get_url(), nullptr);
}

// Opens `url` with the system's default browser; the navigation or popup is then refused.
bool sendOutside(std::string_view url) {
    syslite::Browser::launch(std::string(url));
    return false;
}

// Payment pages open in the desktop's default browser, started as a process of its own. The
// address is the opener's one argument: one that would read as an option or split into several
// arguments is refused.
void openInDesktopBrowser(const std::string& url) {
    if (url.empty() || url[0] == '-' || url.find_first_of(" \t\r\n\"") != std::string::npos) {
        RT_TRACE("payment address not opened: " + url);
        return;
    }
    syslite::win::Tools::createProcess("xdg-open", url, "", false, false);
}

bool loadIn(const rt::Ref<cef::CefFrame>& frame, const std::string& url) {
    // Callers pass a frame that is already checked: onBeforeBrowse returns before any step runs
    // when the target frame is missing.
    frame->loadURL(url);
    return false;
}

// A navigation as the address rules judge it, step by step.
struct Navigation {
    // Lives only while one onBeforeBrowse call runs, so the reference never outlives the window.
    BaseWindow& window;
    // The frame the navigation loads into: the browser's main frame, or the frame the browser
    // named.
    rt::Ref<cef::CefFrame> target;
    bool main;
    std::string frameName;
    // As the browser asked for it.
    std::string address;
    // As the rules so far have rewritten it.
    std::string url;
    // Set by byPageRules, so that byScheme does not send a main-frame page outside the site out of
    // the window once a page rule has matched it.
    bool ruleMatched = false;
};

// What the rules let load: a document of a frame can script the window's other documents, so a
// frame takes no local file from outside the page folder, no srcdoc and no data document.
bool allowed(const Navigation& n) {
    // Main-frame navigations pass without a check; a frame's address goes to
    // PageCallers::mayLoadInFrame, and a refusal is traced with the frame's name.
    if (n.main || cef::PageCallers::mayLoadInFrame(n.address)) return true;
    RT_TRACE("frame " + n.frameName + " may not load " + n.address);
    return false;
}

// A step answers the navigation (true refuses it) or leaves it to the next step.
using NavigationStep = std::optional<bool> (*)(Navigation& n);

// The page's address rules ("urlRules"): the first matching rule rewrites and decides; a rule of
// another action only rewrites.
std::optional<bool> byPageRules(Navigation& n) {
    std::optional<UrlRule> rule = UrlRule::firstMatch(n.url, true);
    // With no matching rule, the address passes on unchanged and ruleMatched stays false.
    if (!rule) return std::nullopt;
    n.ruleMatched = true;
    bool rewritten = false;
    // An address that already holds the site is not rewritten, so a rule whose replacement
    // contains the site cannot rewrite its own output again.
    if (!rule->replacement.empty() && !containsSite(n.url)) {
        n.url = rule->rewrite(n.url);
        rewritten = true;
    }
    // A rewritten allowed address is loaded into the target frame directly, in place of the one
    // the browser asked for.
    if (rewritten && rule->action == UrlRule::kAllow) return loadIn(n.target, n.url);
    switch (rule->action) {
        case UrlRule::kAllow:
            return allowed(n);
        case UrlRule::kOutside:
            return sendOutside(n.url);
        case UrlRule::kOpenWindow:
            runScript(n.window, "window.open(" + scriptString(n.url) + ")");
            return false;
        // Other actions keep the rewritten n.url and pass on, so the later steps judge the
        // rewritten address.
        default:
            return std::nullopt;
    }
}

// The chat service, outside pages of the main frame, anchors and the developer tools.
std::optional<bool> byScheme(Navigation& n) {
    const std::string& url = n.url;
    if (rt::startsWith(url, "http")) {
        // Tested before the outside-page rule below, so the chat address, which is not in the
        // site, is answered here and never sent out of the window.
        if (rt::startsWith(url, kChatAddress)) return true;
        // Only the frame named "mainFrame" sends outside pages away; other frames go on to the
        // anchor and download checks.
        if (!n.ruleMatched && n.frameName == "mainFrame" && !isInSite(url)) return sendOutside(url);
        if (contains(url, "#")) return false;
    } else {
        if (rt::startsWith(url, "chrome-devtools:")) return true;
        if (rt::startsWith(url, kChatScheme)) return sendOutside(url);
    }
    return std::nullopt;
}

std::optional<bool> byDownload(Navigation& n) {
    // An http download outside the site in the main frame was already sent out by byScheme;
    // downloads in other frames, or inside the site, reach this step.
    if (isDownload(n.url)) return sendOutside(n.url);
    return std::nullopt;
}

// A placeholder address loads the configured page in the target frame, a payment one goes on to
// the fixed rules.
std::optional<bool> byPlaceholder(Navigation& n) {
    std::optional<std::string> key = placeholderKey(n.url);
    if (!key) return std::nullopt;
    std::optional<std::string> value = Config::getConfigValue(*key);
    // A placeholder whose key has no config value passes on unchanged.
    if (!value) return std::nullopt;
    BaseWindow::initSiteVar();
    if (rt::startsWith(*value, "http") || *key == "site") {
        n.url = *value;
    } else {
        n.url = BaseWindow::siteUrl.value_or("") + *value;
    }
    // Payment addresses are not loaded here; byFixedRules may hand them to the desktop opener.
    if (!contains(n.url, "/pay/")) return loadIn(n.target, n.url);
    return std::nullopt;
}

std::optional<bool> byFixedRules(Navigation& n) {
    std::optional<FixedRule> rule = fixedRuleFor(n.url);
    if (!rule) return std::nullopt;
    switch (*rule) {
        case FixedRule::kOutside:
            return sendOutside(n.url);
        case FixedRule::kDesktopOpener:
            openInDesktopBrowser(n.url);
            return false;
        case FixedRule::kRefuse:
            return false;
    }
    // A rule value the switch does not list passes on, so the navigation ends at allowed().
    return std::nullopt;
}

// In the order the navigation meets them; a navigation no step answers is allowed().
constexpr NavigationStep kNavigationSteps[] = {byPageRules, byScheme, byDownload, byPlaceholder,
                                               byFixedRules};

// A program window's size: its least size, and at most the initial size.
void fitProgramWindow(BaseWindow& window) {
    const ScreenMetrics& screen = screenMetrics();
    // Screens wider than 1000 get a least width of 1000, for example 1920 gives 1000; narrower
    // screens use the initial width as the least.
    window.minSize->width = screen.screenWidth > 1000 ? 1000 : screen.windowInitW;
    window.minSize->height = screen.windowFullHeight > 600 ? 600 : screen.windowInitH;
    if (window.get_width() > screen.windowInitW) window.set_width(screen.windowInitW);
    if (window.get_height() > screen.windowInitH) window.set_height(screen.windowInitH);
}

// A game window's size: 1350 x 710, scaled down to a screen that cannot hold it.
void fitGameWindow(BaseWindow& window) {
    const ScreenMetrics& screen = screenMetrics();
    int32_t width = 1350;
    int32_t height = 710;
    // Example: a 1280-wide screen with borderX 5 that is tall enough gives scale min(1000/1000, …)
    // = 1.0, hence 1275 x 710; since 1275 < 1280, the width then widens to the whole 1280.
    if (screen.screenWidth < 1350 || screen.windowFullHeight - screen.borderY < 710) {
        double scale = std::min((screen.screenWidth - screen.borderX - 275) / 1000.0,
                                (screen.windowFullHeight - screen.borderY - 30) / 680.0);
        width = std::min(static_cast<int32_t>(scale * 1000) + 275, 1350);
        height = std::min(static_cast<int32_t>(scale * 680) + 30, 710);
        // A screen wider than 1350 that is only too short keeps the full width and loses only
        // height.
        if (screen.screenWidth > 1350) {
            width = 1350;
        } else if (screen.screenWidth < 1350 && width < screen.screenWidth) {
            width = screen.screenWidth;
        }
    }
    window.set_width(width);
    window.set_height(height);
}

// Centres the window on the screen (a game window within the borders), kept on the screen.
void centre(BaseWindow& window) {
    const ScreenMetrics& screen = screenMetrics();
    int32_t width = window.get_width();
    int32_t height = window.get_height();
    int32_t left;
    int32_t top;
    if (!window.isGameWindow) {
        left = static_cast<int32_t>((screen.screenWidth - width) * 0.5);
        top = static_cast<int32_t>((screen.windowFullHeight - height) * 0.5);
    } else {
        // A game window leaves borderX out of the horizontal room and counts borderY into the
        // vertical room.
        left = static_cast<int32_t>((screen.screenWidth - width - screen.borderX) * 0.5);
        top = static_cast<int32_t>((screen.borderY - height + screen.windowFullHeight) * 0.5);
    }
    // A window wider than the screen would start left of it: a program window 1350 wide on a 1280
    // screen gives left -35, which with borderX 5 resets to 0.
    if (left < -screen.borderX) left = 0;
    if (top + screen.borderY < 0) top = 0;
    window.set_left(left);
    window.set_top(top);
}

using Args = rt::Ref<rt::Array>;

rt::Value setConfigVar(BaseWindow&, const Args& args) {
    std::string key = rt::fromValue<std::string>(arg(args, 0));
    Config::setConfigValue(key, rt::fromValue<std::string>(arg(args, 1)));
    // Dropping the cached site makes the next initSiteVar read the new value from config.
    if (key == "site" && BaseWindow::siteUrl) BaseWindow::siteUrl = std::nullopt;
    return {};
}

// The page calls every program window answers, in the order they are looked up; names not here
// go to CefWindow's by-name fallback.
constexpr PageCall<BaseWindow> kBasePageCalls[] = {
    {"startDrag",
     [](BaseWindow& window, const Args&) {
         // A maximised window neither drags nor resizes.
         if (!window.get_maximized()) window.drag();
         return rt::Value();
     }},
    {"resize",
     [](BaseWindow& window, const Args& args) {
         if (!window.get_maximized()) window.resize(textOf(arg(args, 0)));
         return rt::Value();
     }},
    {"minWindow",
     [](BaseWindow& window, const Args&) {
         window.set_minimized(true);
         return rt::Value();
     }},
    {"maxWindow",
     [](BaseWindow& window, const Args&) {
         window.set_maximized(!window.get_maximized());
         return rt::Value();
     }},
    {"closeWindow",
     [](BaseWindow& window, const Args&) {
         window.close();
         return rt::Value();
     }},
    {"trace",
     [](BaseWindow&, const Args& args) {
         rt::trace("BaseWindow", 423, arg(args, 0));
         return rt::Value();
     }},
    {"getConfigVar", [](BaseWindow&, const Args& args) { return configVarCall(args); }},
    {"getRemoteConfig", [](BaseWindow&, const Args&) { return Config::remoteConfigs; }},
    {"setMinSize",
     [](BaseWindow& window, const Args&) {
         // The window's current size becomes its least size.
         window.minSize->width = window.get_width();
         window.minSize->height = window.get_height();
         return rt::Value();
     }},
    {"getMachineCode",
     [](BaseWindow&, const Args&) { return rt::Value(Config::getMachineCode()); }},
    {"setMachibeCode",
     [](BaseWindow&, const Args& args) {
         Config::machineCodeStr = rt::fromValue<std::string>(arg(args, 0));
         return rt::Value();
     }},
    {"showDevTool",
     [](BaseWindow& window, const Args&) {
         if (rt::Ref<cef::CefBrowser> browser = window.get_cefBrowser()) browser->showDevTools();
         return rt::Value();
     }},
    {"execLobbyJs",
     [](BaseWindow&, const Args& args) {
         // The first argument names the lobby page's function; the arguments from index 1 on are
         // passed to it.
         return invokeFrom(appWindows().lobbyWindow, rt::fromValue<std::string>(arg(args, 0)), args,
                           1);
     }},
    {"execGameJs", [](BaseWindow&, const Args& args) { return execGameJsCall(args); }},
    {"execLoginJs",
     [](BaseWindow&, const Args& args) {
         // Before the login window exists, the page gets an empty value.
         if (!appWindows().loginWindow) return rt::Value();
         return invokeFrom(appWindows().loginWindow, rt::fromValue<std::string>(arg(args, 0)), args,
                           1);
     }},
    {"setConfigVar", setConfigVar},
    {"getClipBoardText",
     [](BaseWindow&, const Args&) {
         // The clipboard text comes in ANSI form and goes to the page converted by
         // CefApp::ansi2Unicode.
         return rt::toValue(cef::CefApp::ansi2Unicode(syslite::Clipboard::getText()));
     }},
};

}  // namespace

void BaseWindow::initSiteVar() {
    // Reads config only while siteUrl holds nothing: a site missing from config is looked up again
    // on every call, while a found one is kept until setConfigVar clears it.
    if (!siteUrl) siteUrl = Config::getConfigValue("site");
}

void BaseWindow::construct(std::string url, rt::Value width, rt::Value height) {
    isMainFrameLoad = false;
    isMaxWindow = false;
    isGameWindow = false;
    // A width or height of 0 means the screen's initial window size; the URL is taken relative to
    // the install folder.
    int32_t w = width.toInt() == 0 ? screenMetrics().windowInitW : width.toInt();
    int32_t h = height.toInt() == 0 ? screenMetrics().windowInitH : height.toInt();
    CefWindow::construct(installPaths().appPath + url, w, h, cef::CefWindow::WF_NO_CAPTION,
                         appWindows().browserSet);
}

rt::Value BaseWindow::onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) {
    // The table is searched first, so its names shadow CefWindow's own answers to the same names.
    if (const PageCall<BaseWindow>* call = findPageCall<BaseWindow>(kBasePageCalls, name)) {
        return call->answer(*this, args);
    }
    return CefWindow::onJsCallBack(name, std::move(args));
}

rt::Value BaseWindow::onBeforeResourceLoad(std::optional<std::string> url,
                                           rt::Ref<cef::CefResponse> response) {
    std::optional<std::string> path = localRequestPath(url);
    // Requests that are not local, or that have no response to fill, load as the browser would
    // load them.
    if (!path || !response) return {};
    if (contains(*path, "lobbyclientmain.swf")) {
        // When the main swf has not been loaded into memory, the request is left to the browser.
        if (!installPaths().mainSwfData) return {};
        response->mimeType = "application/x-shockwave-flash";
        response->status = 200;
        return installPaths().mainSwfData;
    }
    // Any other local path is served from the resource archive, which fills in the response.
    return archiveEntry(*path, *response);
}

void BaseWindow::onBrowserCreated() {
    set_height(get_height() + 1);
}

bool BaseWindow::onBeforePopup(std::optional<std::string> address) {
    std::string url = address.value_or("");
    // The order differs from onBeforeBrowse: downloads go out first, and a rule's rewrite applies
    // even when the address already holds the site.
    if (isDownload(url)) return sendOutside(url);
    if (std::optional<UrlRule> rule = UrlRule::firstMatch(url, false)) {
        url = rule->rewrite(url);
        if (rule->action == UrlRule::kOpenWindow) {
            // An open-window rule with no replacement refuses the popup outright.
            if (rule->replacement.empty()) return true;
            runScript(*this, "window.open(" + scriptString(url) + ")");
            return false;
        }
    }
    if (rt::startsWith(url, "http")) {
        if (!isInSite(url)) return sendOutside(url);
    } else if (rt::startsWith(url, "chrome-devtools:")) {
        return true;
    }
    if (contains(url, "#")) return false;
    rt::Ref<cef::CefBrowser> browser = get_cefBrowser();
    rt::Ref<cef::CefFrame> frame = browser ? browser->getFrame("mainFrame") : nullptr;
    // A popup that is allowed becomes a load in this window's main frame, not a new window.
    if (frame) frame->loadURL(url);
    return false;
}

bool BaseWindow::onBeforeBrowse(rt::Value isMain, std::optional<std::string> frameName,
                                std::optional<std::string> address, rt::Value, rt::Value) {
    bool main = isMain.toBool();
    // Once the lobby page has loaded, main-frame navigations skip every rule.
    if (main && isMainFrameLoad) return false;
    rt::Ref<cef::CefBrowser> browser = get_cefBrowser();
    if (!browser) return false;
    rt::Ref<cef::CefFrame> target = main ? browser->getMainFrame() : browser->getFrame(frameName);
    if (!target) return false;
    Navigation n{
        *this, target, main, frameName.value_or(""), address.value_or(""), address.value_or("")};
    // The first load of the local lobby.html sets the flag; a later lobby.html in any other frame
    // stops here without reaching the steps.
    if (rt::startsWith(n.url, "file:///") && contains(n.url, "/lobby.html")) {
        if (isMainFrameLoad) return false;
        isMainFrameLoad = true;
    }
    for (NavigationStep step : kNavigationSteps) {
        // The first step that answers decides the navigation; the steps after it never run.
        if (std::optional<bool> answer = step(n)) return *answer;
    }
    return allowed(n);
}

bool BaseWindow::onBeforeMenu(rt::Value info) {
    return contextMenuShown(info, 35);
}

bool BaseWindow::onJSAlert(rt::Value, std::optional<std::string>,
                           std::optional<std::string> message) {
    return alertShown(rt::Ref<cef::CefWindow>(this), message);
}

void BaseWindow::onCreate() {
    rt::Ref<cef::CefWindow> self(this);
    rt::Ref<cef::CefBrowser> browser = get_cefBrowser();
    if (browser) {
        browser->onAfterCreated = memberHandler(self, "onBrowserCreated");
        rt::Value(browser).set("onBeforeResourceLoad", memberHandler(self, "onBeforeResourceLoad"));
        rt::Value(browser).set("onBeforeMenu", memberHandler(self, "onBeforeMenu"));
        rt::Value(browser).set("onJSAlert", memberHandler(self, "onJSAlert"));
    }
    // The class name decides the kind, so only a class registered as "GameWindow" counts as a game
    // window. Game windows get no onBeforeBrowse or onBeforePopup handler, so the address rules
    // never judge their navigations.
    if (classInfo().name() == "GameWindow") {
        isGameWindow = true;
        set_maximizeIcon(false);
        set_resizable(false);
    } else if (browser) {
        rt::Value(browser).set("onBeforeBrowse", memberHandler(self, "onBeforeBrowse"));
    }

    // The size is set before onSize and centre, because both read the window's final width and
    // height.
    if (!isGameWindow) {
        fitProgramWindow(*this);
    } else {
        fitGameWindow(*this);
    }

    set_caption(false);
    onSize();
    if (!isGameWindow && browser) {
        rt::Value(browser).set("onBeforePopup", memberHandler(self, "onBeforePopup"));
    }

    centre(*this);
}

bool BaseWindow::onSize() {
    rt::Ref<cef::Size> corner = rt::create<cef::Size>(5.0, 5.0);
    int32_t width = get_width();
    int32_t height = get_height();
    if (isGameWindow) {
        // A game window rounds the whole client area plus one pixel in each direction, with 5 x 5
        // corners.
        setRound(rt::create<cef::Rect>(0, 0, width + 1, height + 1), corner);
    } else {
        setRound(rt::create<cef::Rect>(screenMetrics().borderY - 1, screenMetrics().borderX - 1,
                                       width + screenMetrics().borderY,
                                       height + screenMetrics().borderX),
                 corner);
    }
    return true;
}

bool BaseWindow::onMaximize() {
    isMaxWindow = true;
    rt::Ref<cef::CefBrowser> browser = get_cefBrowser();
    // The page is told only once its browser is initialised; isMaxWindow is set either way.
    if (browser && browser->isInit) runScript(*this, "maxOrNormalWindow(true);");
    return true;
}

bool BaseWindow::onRestore() {
    rt::Ref<cef::CefBrowser> browser = get_cefBrowser();
    // Coming back from minimised does not count as leaving maximised, so isMaxWindow and the page
    // keep their state.
    if (browser && browser->isInit && !get_minimized()) {
        isMaxWindow = false;
        runScript(*this, "maxOrNormalWindow(false);");
    }
    return true;
}

const rt::ClassInfo& BaseWindow::staticClassInfo() {
    using W = BaseWindow;
    // Built once. The method names registered here are the ones onCreate's memberHandler calls
    // look up, so renaming a method means changing both places.
    static const rt::ClassInfo& info =
        rt::ClassBuilder<W>("BaseWindow")
            .extends<cef::CefWindow>()
            .fields(RT_NAMED(W, isMainFrameLoad, isMaxWindow, isGameWindow))
            .staticField("siteUrl", &configValues().siteUrl)
            .staticMethod("initSiteVar", &W::initSiteVar)
            .methods(RT_NAMED(W, onBeforeResourceLoad, onBrowserCreated, onBeforePopup,
                              onBeforeBrowse, onBeforeMenu, onJSAlert))
            .constructor(&W::construct)
            .build();
    return info;
}

RT_REGISTER_CLASS(BaseWindow);

}  // namespace lobby
