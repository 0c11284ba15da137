/*
 * LoginWindow is a CEF-hosted window that shows the login page, or, for any other page address, a
 * registration-style page (wndType 1). Script calls from the page arrive in onJsCallBack, which
 * looks the name up in kLoginPageCalls and otherwise passes it to CefWindow. Most entries relay to
 * the shared lobby window from appWindows() and do nothing, or return null, while it is absent.
 * pageWidth and pageHeight hold the window's fixed size: setWH changes them, onSize snaps back to
 * them, and roundOutline reshapes the outline from cornerRadius. onCreate wires browser events to
 * the member handlers registered in staticClassInfo, and onClose decides whether closing quits the
 * application.
 */
#include "lobby/app/login_window.h"

#include <utility>

#include "lobby/app/app_windows.h"
#include "lobby/app/config.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/lobby_window.h"
#include "lobby/app/page_calls.h"
#include "lobby/app/page_prompts.h"
#include "lobby/app/resource_response.h"
#include "lobby/app/screen_metrics.h"
#include "lobby/app/script_text.h"
#include "lobby/app/url_rules.h"
#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/cef_browser.h"
#include "lobby/bindings/cef/cef_frame.h"
#include "lobby/bindings/cef/rect.h"
#include "lobby/bindings/cef/size.h"
#include "lobby/bindings/syslite/browser.h"
#include "runtime/class_builder.h"
#include "runtime/create.h"
#include "runtime/strings.h"
#include "runtime/trace.h"

namespace lobby {
namespace {

using Args = rt::Ref<rt::Array>;

// May be null; every caller below checks it before use.
rt::Ref<LobbyWindow> lobby() {
    return appWindows().lobbyWindow;
}

rt::Value toLogin(LoginWindow&, const Args& args) {
    // The fourth argument counts as true only when it is present and nonzero; an absent argument
    // gives false.
    rt::Value flag = arg(args, 3);
    if (rt::Ref<LobbyWindow> window = lobby()) {
        window->toLogin(textOf(arg(args, 0)), textOf(arg(args, 1)), arg(args, 2),
                        !flag.isNull() && flag.toInt() != 0);
    }
    return {};
}

// The page's size ("setWH" width, height, corner radius): the window takes it, keeping its centre.
rt::Value setWH(LoginWindow& window, const Args& args) {
    // The old size is kept so the window can shift by half the change. Example: width 470 to 500
    // at left 100 gives (470-500)*0.5 = -15, so left becomes 85. Height 343 to 400 gives -28.5,
    // which truncates toward zero to -28, so top moves from 100 to 72.
    int32_t oldWidth = window.pageWidth;
    int32_t oldHeight = window.pageHeight;
    window.pageWidth = arg(args, 0).toInt();
    window.pageHeight = arg(args, 1).toInt();
    window.cornerRadius = arg(args, 2).toInt();
    window.set_width(window.pageWidth);
    window.set_height(window.pageHeight);
    window.set_left(static_cast<int32_t>((oldWidth - window.pageWidth) * 0.5) + window.get_left());
    window.set_top(static_cast<int32_t>((oldHeight - window.pageHeight) * 0.5) + window.get_top());
    return {};
}

// The login page's calls, in the order they are looked up; names not here go to CefWindow's
// by-name fallback.
constexpr PageCall<LoginWindow> kLoginPageCalls[] = {
    {"toLogin", toLogin},
    {"getCaptchaUrl",
     [](LoginWindow&, const Args&) {
         if (rt::Ref<LobbyWindow> window = lobby()) window->getCaptchaUrl();
         return rt::Value();
     }},
    {"startDrag",
     [](LoginWindow& window, const Args&) {
         // Dragging is ignored while the window is maximized.
         if (!window.get_maximized()) window.drag();
         return rt::Value();
     }},
    {"minWindow",
     [](LoginWindow& window, const Args&) {
         window.set_minimized(true);
         return rt::Value();
     }},
    {"closeWindow",
     [](LoginWindow& window, const Args&) {
         window.close();
         return rt::Value();
     }},
    {"getRecodeAccount",
     [](LoginWindow&, const Args&) {
         rt::Ref<LobbyWindow> window = lobby();
         // Returns whatever the lobby window answers, or null when there is no lobby window.
         return window ? window->getRecodeAccount() : rt::Value();
     }},
    {"clearRecordAccount",
     [](LoginWindow&, const Args&) {
         if (rt::Ref<LobbyWindow> window = lobby()) window->clearRecordAccount();
         return rt::Value();
     }},
    {"getConfigVar", [](LoginWindow&, const Args& args) { return configVarCall(args); }},
    {"getMachineCode",
     [](LoginWindow&, const Args&) { return rt::Value(Config::getMachineCode()); }},
    {"setMachibeCode",
     [](LoginWindow&, const Args& args) {
         // getMachineCode answers a stored machineCodeStr as it is, so this value replaces any
         // computed code for the rest of the run.
         Config::machineCodeStr = rt::fromValue<std::string>(arg(args, 0));
         return rt::Value();
     }},
    {"getRemoteConfig", [](LoginWindow&, const Args&) { return Config::remoteConfigs; }},
    {"trace",
     [](LoginWindow&, const Args& args) {
         RT_TRACE(arg(args, 0));
         return rt::Value();
     }},
    {"execLobbyJs",
     [](LoginWindow&, const Args& args) {
         // Forwards the call to the lobby window, naming the function in argument 0 and passing
         // the remaining arguments from index 1.
         return invokeFrom(lobby(), rt::fromValue<std::string>(arg(args, 0)), args, 1);
     }},
    {"execGameJs", [](LoginWindow&, const Args& args) { return execGameJsCall(args); }},
    {"setWH", setWH},
};

}  // namespace

void LoginWindow::construct(std::optional<std::string> page, rt::Value width, rt::Value height) {
    // The page address is appended to the resource folder, so it needs a leading slash, as in
    // "/reg.html". Width and height default to 470 by 343 when null.
    std::string address = page.value_or(kLoginPage);
    pageWidth = width.isNull() ? 470 : width.toInt();
    pageHeight = height.isNull() ? 343 : height.toInt();
    // Only the default login page is type 0, which gets the captionless flag; any other address is
    // type 1.
    wndType = address == kLoginPage ? 0 : 1;
    CefWindow::construct(installPaths().appPath + installPaths().localRes + address, pageWidth,
                         pageHeight, wndType == 0 ? cef::CefWindow::WF_NO_CAPTION : 0,
                         appWindows().browserSet);
}

void LoginWindow::init() {
    set_enabled(true);
    show(true);
    if (rt::Ref<cef::CefFrame> frame = mainFrameOf(rt::Ref<cef::CefWindow>(this))) {
        // The page's init function is called with no arguments once the window is enabled and
        // shown.
        frame->invokeJsFunc("init", nullptr);
    }
}

void LoginWindow::setLoginResult(rt::Value result) {
    std::string text = result.isString() ? std::string(result.str()) : result.toString();
    // Only the string "ok" disables and hides the window; a non-string result is converted with
    // toString and never hides it.
    if (result.isString() && text == "ok") {
        set_enabled(false);
        set_visible(false);
    }
    if (rt::Ref<cef::CefFrame> frame = mainFrameOf(rt::Ref<cef::CefWindow>(this))) {
        // scriptCall builds the script text; the tests show the text quoted as a literal, with its
        // quotes escaped.
        frame->executeJavaScript(scriptCall("setLoginResult", text), get_url(), nullptr);
    }
}

void LoginWindow::setCaptchaUrl(std::optional<std::string> url) {
    rt::Ref<cef::CefBrowser> browser = get_cefBrowser();
    // Without a browser or main frame the address is logged away and the page is never called.
    if (!browser) {
        RT_TRACE("browser is null");
        return;
    }
    rt::Ref<cef::CefFrame> frame = browser->getMainFrame();
    if (!frame) {
        RT_TRACE("frame is null");
        return;
    }
    frame->invokeJsFunc("setCaptchaUrl", rt::Array::of({rt::toValue(url)}));
}

void LoginWindow::initTipBar() {
    if (rt::Ref<cef::CefFrame> frame = mainFrameOf(rt::Ref<cef::CefWindow>(this))) {
        frame->invokeJsFunc("initTipBar", rt::Array::of({Config::remoteConfigs}));
    }
}

rt::Value LoginWindow::onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) {
    if (const PageCall<LoginWindow>* call = findPageCall<LoginWindow>(kLoginPageCalls, name)) {
        return call->answer(*this, args);
    }
    return CefWindow::onJsCallBack(name, std::move(args));
}

void LoginWindow::roundOutline() {
    // The rectangle is one pixel wider and taller than the window (470 gives 471), and both corner
    // radii are cornerRadius.
    setRound(rt::create<cef::Rect>(0, 0, get_width() + 1, get_height() + 1),
             rt::create<cef::Size>(static_cast<double>(cornerRadius),
                                   static_cast<double>(cornerRadius)));
}

void LoginWindow::onCreate() {
    rt::Ref<cef::CefWindow> self(this);
    if (rt::Ref<cef::CefBrowser> browser = get_cefBrowser()) {
        browser->onAfterCreated = memberHandler(self, "onBrowserCreated");
        rt::Value handlers(browser);
        handlers.set("onBeforePopup", memberHandler(self, "onBeforePopup"));
        handlers.set("onBeforeResourceLoad", memberHandler(self, "onBeforeResourceLoad"));
        handlers.set("onJSAlert", memberHandler(self, "onJSAlert"));
        // Only type 1 windows get a context-menu handler; the login page gets none.
        if (wndType == 1) handlers.set("onBeforeMenu", memberHandler(self, "onBeforeMenu"));
    }
    // Centres on the screen using integer truncation of half the spare space.
    set_left(static_cast<int32_t>((screenMetrics().screenWidth - get_width()) * 0.5));
    set_top(static_cast<int32_t>((screenMetrics().screenHeight - get_height()) * 0.5));
    set_resizable(false);
    set_maximizeIcon(false);
    set_caption(false);
    roundOutline();
}

bool LoginWindow::onSize() {
    // Any resize is undone: the window returns to the page size and the outline is rebuilt.
    set_width(pageWidth);
    set_height(pageHeight);
    roundOutline();
    return true;
}

bool LoginWindow::onClose() {
    // A type 1 window clears userRegWindow only when it is the stored one, and never quits.
    if (wndType == 1) {
        if (appWindows().userRegWindow.get() == this) appWindows().userRegWindow = nullptr;
        return true;
    }
    rt::Ref<LobbyWindow> lobby = appWindows().lobbyWindow;
    // Closing the login page quits unless a lobby window exists and is logged in. With a lobby
    // window, the quit goes through quitApplication, which the tests show also stops the lobby
    // window's download engine.
    if (!lobby || !lobby->isLogin) {
        if (lobby) {
            lobby->quitApplication();
        } else {
            cef::CefApp::quit();
        }
    }
    // Runs after a quit as well, so the slot never points at a closed login window.
    if (appWindows().loginWindow.get() == this) appWindows().loginWindow = nullptr;
    return true;
}

bool LoginWindow::onBeforePopup(std::optional<std::string> address) {
    std::string url = address.value_or("");
    // A placeholder address is opened in the system browser and never in the window. A value not
    // starting with "http" gets the "site" value prepended, so "/pay/index.html" becomes site +
    // "/pay/index.html". A placeholder with no configured value launches nothing.
    if (std::optional<std::string> key = placeholderKey(url)) {
        std::optional<std::string> value = Config::getConfigValue(*key);
        if (!value) return false;
        if (!rt::startsWith(*value, "http") && *key != "site") {
            syslite::Browser::launch(Config::getConfigValue("site").value_or("") + *value);
        } else {
            syslite::Browser::launch(*value);
        }
        return false;
    }
    // True is returned only when the address contains a string entry of the remote "pop" list;
    // then nothing is launched. Non-string entries are skipped.
    if (rt::Ref<rt::Array> pop = Config::remoteConfigs.get("pop").asArray();
        pop && pop->size() > 0) {
        for (const rt::Value& entry : pop->items()) {
            if (entry.isString() && url.find(entry.str()) != std::string::npos) return true;
        }
    }
    syslite::Browser::launch(url);
    return false;
}

void LoginWindow::onBrowserCreated() {
    set_height(get_height() + 1);
}

bool LoginWindow::onBeforeMenu(rt::Value info) {
    // The tests show typeFlags 33 answered true and 35 answered false.
    return contextMenuShown(info, 33);
}

bool LoginWindow::onJSAlert(rt::Value, std::optional<std::string>,
                            std::optional<std::string> message) {
    return alertShown(rt::Ref<cef::CefWindow>(this), message);
}

rt::Value LoginWindow::onBeforeResourceLoad(std::optional<std::string> url,
                                            rt::Ref<cef::CefResponse> response) {
    std::optional<std::string> path = localRequestPath(url);
    // Returns null for addresses localRequestPath rejects, or when no response object is given;
    // otherwise the path is answered by archiveEntry.
    if (!path || !response) return {};
    return archiveEntry(*path, *response);
}

const rt::ClassInfo& LoginWindow::staticClassInfo() {
    using W = LoginWindow;
    // Built once in a function-local static. cornerRadius is exposed to script as "_round". The
    // named fields are reachable from the page through CefWindow's by-name fallback, as the tests
    // show for pageWidth.
    static const rt::ClassInfo& info =
        rt::ClassBuilder<W>("LoginWindow")
            .extends<cef::CefWindow>()
            .field("_round", &W::cornerRadius)
            .fields(RT_NAMED(W, wndType, pageHeight, pageWidth))
            .methods(RT_NAMED(W, setCaptchaUrl, setLoginResult, initTipBar, init, onBeforePopup,
                              onBrowserCreated, onBeforeMenu, onJSAlert, onBeforeResourceLoad))
            .constructor(&W::construct)
            .build();
    return info;
}

RT_REGISTER_CLASS(LoginWindow);

}  // namespace lobby
