/*
 * Answers the lobby page's JavaScript calls and gives the other windows operations that call
 * functions of that page. onJsCallBack looks each page call up in kLobbyPageCalls first and passes
 * unknown names to BaseWindow. Handlers relay either to every open game window (toEveryGame) or to
 * the one game window whose key is at args[0..2] (toGame). toLogin stores the credentials and
 * completeLogin, run on the page's "setLoginState" 1, records or clears them, so toLogin must come
 * first. The download engine is made on first use and stopped by quitApplication.
 */
#include "lobby/app/lobby_window.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "lobby/app/app_windows.h"
#include "lobby/app/config.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/login_window.h"
#include "lobby/app/main.h"
#include "lobby/app/page_calls.h"
#include "lobby/app/version_check.h"
#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/cef_frame.h"
#include "lobby/bindings/syslite/clipboard.h"
#include "lobby/bindings/syslite/dialogs.h"
#include "lobby/bindings/syslite/tools.h"
#include "runtime/class_builder.h"
#include "runtime/class_info.h"
#include "runtime/create.h"
#include "runtime/record.h"
#include "runtime/trace.h"

namespace lobby {
namespace {

// Calls `member` of every open game window with `value`.
void toEveryGame(const char* member, const rt::Value& value) {
    // Null when the application has no game list, in which case nothing is called.
    rt::Ref<rt::Array> games = appWindows().gamesWindow;
    if (!games) return;
    // A copy: a game window may leave the list while it handles the call.
    std::vector<rt::Value> windows = games->items();
    // Each window gets the member by name with the single value as its only argument.
    for (const rt::Value& window : windows) window.callMember(member, {value});
}

using Args = rt::Ref<rt::Array>;

// Calls `member` of the game window of the key at args[0..2] with `values`; nothing without one.
void toGame(const Args& args, const char* member, std::initializer_list<rt::Value> values) {
    // Null when no open game window has that key; the call is then dropped.
    rt::Value game = gameWindowOf(args, 0);
    if (!game.isNull()) game.callMember(member, values);
}

// Only args 0 and 1 are required. The fixed-seat flag is true only for a non-null arg 2 whose
// integer is non-zero. Args 3 and 4 default to 0 and arg 5 to "" when absent; for example ("a",
// "b", null) opens with false, 0, 0, "".
rt::Value openRoom(LobbyWindow&, const Args& args) {
    rt::Value fixSeat = arg(args, 2);
    rt::Value a3 = argCount(args) > 3 ? arg(args, 3) : rt::Value(0);
    rt::Value a4 = argCount(args) > 4 ? arg(args, 4) : rt::Value(0);
    Main::openGame(arg(args, 0), arg(args, 1), !fixSeat.isNull() && fixSeat.toInt() != 0, a3, a4,
                   argCount(args) > 5 ? rt::fromValue<std::string>(arg(args, 5)) : "");
    return {};
}

// A window in wmode 1 with a fixed seat re-enters its room before being shown. The lobby minimises
// whether or not a game window was found, and only sets the property when it is not already
// minimised.
rt::Value showGameWindow(LobbyWindow& window, const Args& args) {
    rt::Value game = gameWindowOf(args, 0);
    if (!game.isNull()) {
        if (game.get("gameInfo").get("wmode").toInt() == 1 && game.get("isFixSeat").toBool()) {
            game.callMember("ReEnterRoom", {});
        }
        game.callMember("setShow", {true});
    }
    if (!window.get_minimized()) window.set_minimized(true);
    return {};
}

rt::Value hotkeySet(LobbyWindow&, const Args& args) {
    // The flag lives in the shared application part. Turning it on answers the page with the
    // current hotkey set; turning it off answers null.
    LobbyWindow::isHotKeySetting = arg(args, 0).toBool();
    if (LobbyWindow::isHotKeySetting) return Config::getHotKeySet();
    return {};
}

rt::Value saveUserSet(LobbyWindow&, const Args& args) {
    // Only the "hotkey" kind is saved; any other first argument returns null without touching the
    // configuration.
    if (!arg(args, 0).isString() || arg(args, 0).str() != "hotkey") return {};
    // The page gets Config::setHotKeySet's own answer for the key, code and enabled values from
    // args 1 to 3.
    return Config::setHotKeySet(
        rt::Record::of({{"key", arg(args, 1)}, {"code", arg(args, 2)}, {"enabled", arg(args, 3)}}));
}

rt::Value setRemoteConfig(LobbyWindow&, const Args& args) {
    // Without an argument the stored remote configuration is left unchanged.
    if (argCount(args) > 0) {
        Config::remoteConfigs = arg(args, 0);
        // The login window's tip bar is refreshed only while that window exists.
        if (appWindows().loginWindow) appWindows().loginWindow->initTipBar();
    }
    return {};
}

rt::Value runApp(LobbyWindow&, const Args& args) {
    // The program path is converted to ANSI before going to the system, and the process starts in
    // the install's app path.
    syslite::win::Tools::createProcess(cef::CefApp::unicode2Ansi(textOf(arg(args, 0))),
                                       textOf(arg(args, 2)).value_or(""), installPaths().appPath,
                                       arg(args, 2).toBool(), arg(args, 3).toBool());
    return {};
}

rt::Value alert(LobbyWindow&, const Args& args) {
    // Both the title and the text are converted to ANSI; arg 2 is passed as a bool.
    syslite::Dialogs::message(cef::CefApp::unicode2Ansi(textOf(arg(args, 0))),
                              cef::CefApp::unicode2Ansi(textOf(arg(args, 1))),
                              arg(args, 2).toBool());
    return {};
}

rt::Value setSwfReady(LobbyWindow& window, const Args&) {
    rt::Ref<rt::Array> values = rt::make<rt::Array>();
    // The page reads these by position, so the order matters; a missing key becomes null.
    for (const char* key : {"site", "config", "geteway_url", "media_url", "debug"}) {
        values->push(rt::toValue(Config::getConfigValue(key)));
    }
    // Unlike the five values before it, "games" defaults to "", so the last entry is never null.
    values->push(Config::getConfigValue("games").value_or(""));
    callPageFunction(rt::Ref<cef::CefWindow>(&window), "loadAppConfig", values);
    // The lobby counts as logged out again until the next "setLoginState" 1.
    window.isLogin = false;
    Main::showLoginWindow();
    return {};
}

rt::Value startDownload(LobbyWindow& window, const Args& args) {
    // Made by class name on the first download request; later requests reuse the same engine.
    if (!window.downloadGame) window.downloadGame = rt::ClassInfo::createByName("DownloadGame", {});
    // Both arguments go over as strings, so ("fish", 2) reaches the engine as "fish", "2".
    window.downloadGame->call(
        "DownloadClient", std::vector<rt::Value>{arg(args, 0).toString(), arg(args, 1).toString()});
    return {};
}

rt::Value removeDownload(LobbyWindow& window, const Args& args) {
    // Without an engine the request is ignored.
    if (window.downloadGame) {
        window.downloadGame->call("removeDownload",
                                  std::vector<rt::Value>{arg(args, 0).toString()});
    }
    return {};
}

// The lobby page's calls, in the order they are looked up; names not here go to BaseWindow.
constexpr PageCall<LobbyWindow> kLobbyPageCalls[] = {
    {"tick", [](LobbyWindow&, const Args&) { return rt::Value(); }},
    {"onAccountUpdate",
     [](LobbyWindow&, const Args& args) {
         toEveryGame("onAccountUpdate", arg(args, 0));
         return rt::Value();
     }},
    {"closeWindow",
     [](LobbyWindow& window, const Args&) {
         // Quits the whole program instead of closing only this window.
         window.quitApplication();
         return rt::Value();
     }},
    {"openRoom", openRoom},
    {"sendDataToServer",
     [](LobbyWindow&, const Args& args) {
         // The game key takes args 0 to 2, so the payload is arg 3.
         toGame(args, "sendDataToServer", {arg(args, 3)});
         return rt::Value();
     }},
    {"onGamePlayerEvent",
     [](LobbyWindow&, const Args& args) {
         toGame(args, "onGamePlayerEvent", {arg(args, 3).toString(), arg(args, 4)});
         return rt::Value();
     }},
    {"onMessage",
     [](LobbyWindow&, const Args& args) {
         toEveryGame("onMessage", arg(args, 0));
         return rt::Value();
     }},
    {"sendMsg",
     [](LobbyWindow& window, const Args& args) {
         // The second text is always empty from the page.
         window.sendMsg(arg(args, 0).toString(), "");
         return rt::Value();
     }},
    {"closeGame",
     [](LobbyWindow&, const Args& args) {
         // The key's three parts go to Main as integers.
         Main::destroyGame(arg(args, 0).toInt(), arg(args, 1).toInt(), arg(args, 2).toInt());
         return rt::Value();
     }},
    {"showGameWindow", showGameWindow},
    {"onAlertCallBack",
     [](LobbyWindow&, const Args& args) {
         toGame(args, "onAlertCallBack", {arg(args, 3).toString(), arg(args, 4).toString()});
         return rt::Value();
     }},
    {"hotkeySet", hotkeySet},
    {"saveUserSet", saveUserSet},
    {"copy",
     [](LobbyWindow&, const Args& args) {
         syslite::Clipboard::setText(cef::CefApp::unicode2Ansi(textOf(arg(args, 0))));
         // Always answers true, whatever the clipboard does.
         return rt::Value(true);
     }},
    {"toEnterGameMoney",
     [](LobbyWindow&, const Args& args) {
         toGame(args, "toEnterGameMoney", {arg(args, 3)});
         return rt::Value();
     }},
    {"startConnServer",
     [](LobbyWindow&, const Args& args) {
         toGame(args, "startConnServer", {});
         return rt::Value();
     }},
    {"gameMsgSnedResult",
     [](LobbyWindow&, const Args& args) {
         // The page name differs from the game window's member name.
         toGame(args, "messageSendResult", {arg(args, 3).toString()});
         return rt::Value();
     }},
    {"setRemoteConfig", setRemoteConfig},
    {"runApp", runApp},
    {"alert", alert},
    {"setSwfReady", setSwfReady},
    {"setLoginState",
     [](LobbyWindow& window, const Args& args) {
         // Only an integer value of 1 completes the login; other values are ignored.
         if (arg(args, 0).toInt() == 1) window.completeLogin();
         return rt::Value();
     }},
    {"setCaptchaUrl",
     [](LobbyWindow&, const Args& args) {
         // The login window may already be gone, so each login answer is dropped without it.
         if (appWindows().loginWindow) {
             appWindows().loginWindow->setCaptchaUrl(arg(args, 0).toString());
         }
         return rt::Value();
     }},
    {"setLoginResult",
     [](LobbyWindow&, const Args& args) {
         if (appWindows().loginWindow) appWindows().loginWindow->setLoginResult(arg(args, 0));
         return rt::Value();
     }},
    {"getGameWndCount",
     [](LobbyWindow&, const Args&) {
         // Answers 0 when there is no game list.
         return rt::Value(appWindows().gamesWindow ? appWindows().gamesWindow->size() : 0);
     }},
    {"getGameIsInstall",
     [](LobbyWindow&, const Args& args) {
         return rt::Value(Config::checkIsGameInstall(rt::fromValue<std::string>(arg(args, 0))));
     }},
    {"getGameNeedUpdate",
     [](LobbyWindow&, const Args& args) {
         return rt::Value(versionCheck().isGameNeedUpdate(textOf(arg(args, 0))));
     }},
    {"downloadGame", startDownload},
    {"removeDownload", removeDownload},
    {"getDownInfos",
     [](LobbyWindow& window, const Args&) {
         // Null until the engine has been made.
         return window.downloadGame ? window.downloadGame->call("getDownloadInfos", {})
                                    : rt::Value();
     }},
    {"clearDownList",
     [](LobbyWindow& window, const Args&) {
         if (window.downloadGame) window.downloadGame->call("clearDownList", {});
         return rt::Value();
     }},
    {"closeExeGame",
     [](LobbyWindow&, const Args& args) {
         RT_TRACE("closeExeGame");
         toGame(args, "closeExeGame", {});
         return rt::Value();
     }},
};

}  // namespace

void LobbyWindow::construct() {
    // isInit is a view of the shared tray flag, so this resets it for the whole application.
    isLogin = false;
    isInit = false;
    // The menu texts are converted to ANSI once, here, for the tray menu.
    quitStr = cef::CefApp::unicode2Ansi("退出");
    updateStr = cef::CefApp::unicode2Ansi("检查更新");
    aboutStr = cef::CefApp::unicode2Ansi("关于");
    BaseWindow::construct(installPaths().localRes + "/lobby.html", nullptr, nullptr);
    // Lets onSystemMessage receive the tray and hotkey messages.
    set_sysMessageHook(true);
}

rt::Ref<cef::CefFrame> LobbyWindow::pageFrame() {
    return mainFrameOf(rt::Ref<cef::CefWindow>(this));
}

rt::Value LobbyWindow::callPage(const char* function, rt::Ref<rt::Array> args) {
    rt::Ref<cef::CefFrame> frame = pageFrame();
    // No frame yet (or any more): the function is not called and the result is null.
    if (!frame) return {};
    // A null args passes a null value rather than an empty array.
    return frame->invokeJsFunc(function, args ? rt::Value(args) : rt::Value());
}

rt::Value LobbyWindow::getUserInfo(rt::Value a, rt::Value b, rt::Value c, rt::Value d) {
    return callPage("getUserInfo", rt::Array::of({a, b, c, d}));
}

void LobbyWindow::closeGameTable(rt::Value gameType, rt::Value roomType, rt::Value roomLevel) {
    callPage("removeGameTable", rt::Array::of({gameType, roomType, roomLevel}));
}

void LobbyWindow::clearRecordAccount() {
    if (rt::Ref<cef::CefFrame> frame = pageFrame()) {
        frame->executeJavaScript("clearRecordAccount();", get_url(), nullptr);
    }
}

// Returns the script's result, or null when there is no frame.
rt::Value LobbyWindow::getRecodeAccount() {
    rt::Ref<cef::CefFrame> frame = pageFrame();
    return frame ? frame->evalJavaScript("getRecodeAccount();") : rt::Value();
}

void LobbyWindow::toLogin(std::optional<std::string> userName, std::optional<std::string> passWord,
                          rt::Value text, bool isRecode) {
    // Stored before the frame check so that completeLogin can record them even if this call
    // reaches no page.
    loginUserName = userName;
    loginPassword = passWord;
    recordAccount = isRecode;
    rt::Ref<cef::CefFrame> frame = pageFrame();
    if (!frame) {
        RT_TRACE("frame is null");
        return;
    }
    // The page also receives the machine code along with the credentials and text.
    frame->invokeJsFunc("login", rt::Array::of({rt::toValue(userName), rt::toValue(passWord), text,
                                                rt::toValue(Config::machineCodeStr)}));
}

void LobbyWindow::sendMsg(std::optional<std::string> text1, std::optional<std::string> text2) {
    callPage("sendMsg", rt::Array::of({rt::toValue(text1), rt::toValue(text2)}));
}

void LobbyWindow::getCaptchaUrl() {
    rt::Ref<cef::CefFrame> frame = pageFrame();
    if (!frame) {
        RT_TRACE("frame is null");
        return;
    }
    // The evaluated result is not used.
    frame->evalJavaScript("getCaptchaUrl();");
}

void LobbyWindow::showGameGetMoneyUI(rt::Value a, rt::Value b, rt::Value c, rt::Value d,
                                     rt::Value e) {
    callPage("showGameGetMoneyUI", rt::Array::of({a, b, c, d, e}));
}

void LobbyWindow::showLoginWindow() {
    // Cleared so that the next completeLogin shows the lobby again.
    isLogin = false;
    Main::showLoginWindow();
}

void LobbyWindow::showAlert(rt::Value a, rt::Value b, rt::Value c, rt::Value text1,
                            rt::Value text2) {
    callPage("showAlert", rt::Array::of({a, b, c, text1, text2}));
}

void LobbyWindow::gameAlert(rt::Value gameType, rt::Value roomType, rt::Value roomLevel,
                            rt::Value text1, rt::Value text2) {
    callPage("gameAlert", rt::Array::of({gameType, roomType, roomLevel, text1, text2}));
}

void LobbyWindow::sendGameDataToServer(rt::Value gameType, rt::Value roomType, rt::Value roomLevel,
                                       rt::Value data) {
    callPage("sendGameDataToServer", rt::Array::of({gameType, roomType, roomLevel, data}));
}

void LobbyWindow::onAccountEvent(rt::Value gameType, rt::Value roomType, rt::Value roomLevel,
                                 rt::Value eventName) {
    callPage("onAccountEvent", rt::Array::of({gameType, roomType, roomLevel, eventName}));
}

void LobbyWindow::onSocketData(rt::Value gameType, rt::Value roomType, rt::Value roomLevel,
                               rt::Value data) {
    callPage("onSocketData", rt::Array::of({gameType, roomType, roomLevel, data}));
}

rt::Value LobbyWindow::getAccountInfo() {
    // Checked here only to trace the missing frame; callPage would also answer null.
    if (!pageFrame()) {
        RT_TRACE("frame is null");
        return {};
    }
    return callPage("getAccountInfo", nullptr);
}

void LobbyWindow::quitApplication() {
    // Taken out of the field before OnDestroy, so a later quit on the same window finds no engine
    // to stop again.
    if (rt::Ref<rt::Object> engine = std::exchange(downloadGame, nullptr)) {
        engine->call("OnDestroy", {});
    }
    cef::CefApp::quit();
}

bool LobbyWindow::onClose() {
    quitApplication();
    return true;
}

bool LobbyWindow::onMinimize() {
    show(true, false);
    return true;
}

rt::Value LobbyWindow::onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) {
    // Lobby names shadow BaseWindow's, which only sees names missing from the table.
    if (const PageCall<LobbyWindow>* call = findPageCall<LobbyWindow>(kLobbyPageCalls, name)) {
        return call->answer(*this, args);
    }
    return BaseWindow::onJsCallBack(name, std::move(args));
}

void LobbyWindow::onCreate() {
    BaseWindow::onCreate();
    // The base must create the window first so that it exists to deliver through.
    versionCheck().deliverThrough(rt::Ref<cef::CefWindow>(this));
}

void LobbyWindow::completeLogin() {
    // With no recording the stored account is cleared on the page instead.
    if (recordAccount) {
        callPage("recodeAccount",
                 rt::Array::of({rt::toValue(loginUserName), rt::toValue(loginPassword)}));
    } else if (rt::Ref<cef::CefFrame> frame = pageFrame()) {
        frame->executeJavaScript("clearRecordAccount();", get_url(), nullptr);
    }
    if (appWindows().loginWindow) appWindows().loginWindow->setLoginResult("ok");
    // isInit is shared, so maximising and making the tray happen once per application, not once
    // per login.
    if (!isInit) {
        set_maximized(true);
        makeTray();
        isInit = true;
    }
    // Repeated "setLoginState" 1 calls show the lobby only on the transition from logged out.
    if (!isLogin) show(true);
    isLogin = true;
}

const rt::ClassInfo& LobbyWindow::staticClassInfo() {
    using W = LobbyWindow;
    // Built once, on the first call. Fields get the page-facing names (such as "_isRecode"), and
    // statics are bound to the addresses of the shared application part, which stay valid because
    // that part is rebuilt in place.
    static const rt::ClassInfo& info =
        rt::ClassBuilder<W>("LobbyWindow")
            .extends<BaseWindow>()
            .field("downloadGame", &W::downloadGame)
            .field("_isRecode", &W::recordAccount)
            .field("_passWord", &W::loginPassword)
            .field("_userName", &W::loginUserName)
            .field("isLogin", &W::isLogin)
            .staticField("isInit", &appWindows().isTrayInit)
            .staticField("isHotKeySetting", &appWindows().isHotKeySetting)
            .staticField("quitStr", &appWindows().quitStr)
            .staticField("updateStr", &appWindows().updateStr)
            .staticField("aboutStr", &appWindows().aboutStr)
            .methods(RT_NAMED(W, getUserInfo, closeGameTable, clearRecordAccount, getRecodeAccount,
                              toLogin, sendMsg, getCaptchaUrl, showGameGetMoneyUI, showLoginWindow,
                              showAlert, gameAlert, sendGameDataToServer, onAccountEvent,
                              onSocketData, getAccountInfo))
            .constructor(&W::construct)
            .build();
    return info;
}

RT_REGISTER_CLASS(LobbyWindow);

}  // namespace lobby
