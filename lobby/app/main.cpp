/*
 * Starts the lobby client. Main::main creates Main, and construct runs start-up in order: app
 * path, configuration, single-instance registration, removal of leftover files, the background
 * version check, screen metrics and local resources. It then gives CEF the browser settings and an
 * init callback and enters CEF's loop. init, called from that loop, makes the browser settings,
 * the resource filters, the lobby and login windows and the hot key. This state lives in shared
 * records that onQuit and onHotkey use and that staticClassInfo exposes to scripts by name.
 */
#include "lobby/app/main.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "lobby/app/application.h"
#include "lobby/app/config.h"
#include "lobby/app/leftover_files.h"
#include "lobby/app/lobby_window.h"
#include "lobby/app/login_window.h"
#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/cef_settings.h"
#include "lobby/bindings/cef/page_callers.h"
#include "lobby/bindings/value_access.h"
#include "runtime/class_builder.h"
#include "runtime/file_system.h"
#include "runtime/function.h"
#include "runtime/random.h"
#include "runtime/strings.h"
#include "runtime/trace.h"

namespace lobby {

namespace {

// The integer a text starts with (digits after an optional minus sign); nothing when the text
// does not start with one or the number does not fit 32 bits.
std::optional<int32_t> leadingInt(std::string_view text) {
    int32_t value = 0;
    // from_chars skips no spaces and stops at the first non-digit. So "3 (warnings)" gives 3,
    // while "", " 3" or "abc" give invalid_argument and "99999999999" gives result_out_of_range;
    // both errors are answered as nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

rt::Ref<cef::CefSettings> makeSettings(const std::string& flashPath) {
    rt::Ref<cef::CefSettings> settings = rt::create<cef::CefSettings>();
    settings->locale = "en-US";
    settings->extraPluginPaths = rt::make<rt::Array>();
    settings->extraPluginPaths->push(flashPath);
    // A missing logSeverity becomes "" and gives level 0, like any text that does not start with
    // an int32.
    settings->logSeverity =
        leadingInt(Config::getConfigValue("logSeverity").value_or("")).value_or(0);
    return settings;
}

// Wraps a C++ callback as a runtime function that CEF can call; its arguments are ignored and its
// answer is always null.
rt::Value closure(const char* name, std::function<void()> body) {
    return rt::Function::of(name, [body = std::move(body)](std::span<const rt::Value>) {
        body();
        return rt::Value();
    });
}

}  // namespace

void Main::main() {
    // Creating the Main object is the whole start-up; the tests call only this and observe every
    // step of it.
    rt::create<Main>();
}

void Main::construct() {
    InstallPaths& paths = installPaths();
    VersionCheck& check = versionCheck();
    AppWindows& windows = appWindows();
    // This comes first because every path below is built from appPath; the tests show a short-name
    // working folder replaced here by the program's folder.
    paths.findAppPath();
    Config::init();
    // When registration is refused because another copy runs, this copy quits before it deletes
    // files, starts the version check or reads the screen; the tests check all three.
    if (!cef::CefApp::registeAppInstance(
            cef::CefApp::ansi2Unicode(Config::getConfigValue("product")))) {
        cef::CefApp::quit();
        return;
    }
    // The one instance now running clears what killed runs left before anything is written.
    removeLeftoverFiles(paths.appPath);
    // The tests show configured servers, separated by "|", placed ahead of the built-in list.
    check.makeServerList(Config::getConfigValue("ver_url"));
    downloadSettings().updateLocalRoot = paths.appPath + "app_update";
    downloadSettings().versionFileList = rt::make<rt::Array>();
    // A query suffix of "?r=" and the text of two random numbers, new on each start; the tests
    // expect it to begin "?r=0".
    check.httpEtag =
        "?r=" + rt::Value(rt::random()).toString() + rt::Value(rt::random()).toString();
    // Cleared before start(), which begins the check on its own thread at once.
    check.updateVersion.clear();
    check.start();
    windows.hotkeyName = "_global_hot_key_lobby_";
    windows.isHotKey = false;
    screenMetrics().read();
    loadLocalResources();
    setFlashTrust();
    // appPath may hold "/", so the whole path is turned to backslashes; for example "/opt/app/"
    // gives "\opt\app\plugin\NPSWF32.dll".
    const std::string flashPath = rt::replaceAll(paths.appPath + "plugin\\NPSWF32.dll", "/", "\\");
    if (rt::FileSystem::exists(paths.appPath + "UnityWebPlayer.exe")) checkUnityPlayer(*this);
    rt::Ref<cef::CefSettings> settings = makeSettings(flashPath);
    // An empty list exists before the loop, so onQuit, onHotkey and the game-window lookups find
    // an array.
    windows.gamesWindow = rt::make<rt::Array>();
    Config::getMachineCode();
    rt::Ref<Main> self(this);
    // onQuit is set before main because CefApp::main enters the loop; the self reference keeps
    // Main alive inside both closures.
    cef::CefApp::onQuit = closure("Main.onQuit", [self] { self->onQuit(); });
    cef::CefApp::main(closure("Main.init", [self] { self->init(); }), settings);
}

void Main::init() {
    AppWindows& windows = appWindows();
    rt::Ref<cef::CefBrowserSettings>& browserSet = windows.browserSet;
    browserSet = rt::create<cef::CefBrowserSettings>();
    browserSet->dragDropDisabled = true;
    browserSet->loadDropsDisabled = true;
    browserSet->applicationCacheDisabled = true;
    browserSet->xssAuditorEnabled = true;
    browserSet->webSecurityDisabled = true;
    browserSet->fileAccessFromFileUrlsAllowed = true;
    browserSet->universalAccessFromFileUrlsAllowed = true;

    const InstallPaths& paths = installPaths();
    rt::Ref<rt::Array> filters = rt::make<rt::Array>();
    // The filters are the local resource folder as "/<localRes>/" ("/resource/" in the sample) and
    // the main movie file, each converted to the host's text form.
    filters->push(rt::toValue(cef::CefApp::ansi2Unicode("/" + paths.localRes + "/")));
    filters->push(rt::toValue(cef::CefApp::ansi2Unicode("/LobbyClientMain.swf")));
    cef::CefApp::setFilterResourcePath(filters);
    // Page calls are served to the local pages and to the configured site only.
    cef::PageCallers::trust(paths.resourceFolder, Config::getConfigValue("site").value_or(""));

    windows.lobbyWindow = rt::create<LobbyWindow>();
    // The login window gets no page and no size here, unlike the registration window; the tests
    // see wndType 0 on it.
    windows.loginWindow =
        rt::create<LoginWindow>(std::optional<std::string>(), rt::Value(), rt::Value());

    const rt::Ref<rt::Record> hotKey = Config::getHotKeySet();
    // Registration is tried only when "enabled" is exactly 1, with the lobby window made above as
    // its owner. A -1 answer is only traced, and start-up goes on without the key.
    if (hotKey->get("enabled").toInt() == 1 &&
        cef::CefApp::registerHotKey(windows.lobbyWindow, windows.hotkeyName, 1,
                                    hotKey->get("code").toInt()) == -1) {
        RT_TRACE("hot key error");
    }
}

void Main::onQuit() {
    AppWindows& windows = appWindows();
    if (windows.tray) windows.tray->dispose();
    if (windows.gamesWindow) {
        const std::vector<rt::Value> open = windows.gamesWindow->items();
        for (const rt::Value& window : open) {
            rt::Ref<cef::CefWindow> w = window.as<cef::CefWindow>();
            // Over a copy of the list, only windows with a positive native handle are destroyed; a
            // window not yet opened is skipped.
            if (w && w->_handle.toInt() > 0) w->destroy();
        }
    }
    cef::CefApp::unRegisterHotKey(windows.lobbyWindow, windows.hotkeyName);
}

void Main::checkUpdate() {
    versionCheck().run();
}

bool Main::isGameNeedUpdate(std::optional<std::string> name) {
    return versionCheck().isGameNeedUpdate(name);
}

void Main::openGame(rt::Value gameInfo, rt::Value gameRoom, bool isFixSeat, rt::Value arg4,
                    rt::Value arg5, std::string arg6) {
    // Without a game-window registry the call does nothing.
    if (GameWindows* registry = gameWindows()) {
        registry->openGame(std::move(gameInfo), std::move(gameRoom), isFixSeat, std::move(arg4),
                           std::move(arg5), std::move(arg6));
    }
}

void Main::closeGame(const rt::Value& window) {
    if (GameWindows* registry = gameWindows()) registry->closeGame(window);
}

void Main::destroyGame(int32_t gameType, int32_t roomType, int32_t roomLevel) {
    if (GameWindows* registry = gameWindows()) {
        registry->destroyGame(gameType, roomType, roomLevel);
    }
}

void Main::onHotkey() {
    AppWindows& windows = appWindows();
    // Before login only the login window toggles: while it exists and is enabled, the lobby and
    // game windows are left as they are.
    if (windows.loginWindow && windows.loginWindow->get_enabled()) {
        // The flag is passed first and flipped afterwards, so successive presses pass false, true,
        // false and so on.
        windows.loginWindow->show(windows.isHotKey, false, false);
        windows.isHotKey = !windows.isHotKey;
        return;
    }
    windows.lobbyWindow->show(windows.isHotKey, false, false);
    if (windows.gamesWindow) {
        const std::vector<rt::Value> open = windows.gamesWindow->items();
        // Game windows are reached by the member name, each given the same flag as the lobby.
        for (const rt::Value& window : open) window.callMember("hotkeyShow", {windows.isHotKey});
    }
    windows.isHotKey = !windows.isHotKey;
}

void Main::showLoginWindow() {
    appWindows().loginWindow->init();
    appWindows().lobbyWindow->getCaptchaUrl();
}

void Main::showUserRegWindow() {
    rt::Ref<LoginWindow>& window = appWindows().userRegWindow;
    // Made on first use with "/reg.html" at 690 by 550, then kept and shown again on later calls.
    if (!window) {
        window = rt::create<LoginWindow>(std::optional<std::string>("/reg.html"), rt::Value(690),
                                         rt::Value(550));
    }
    window->show(true);
}

const rt::ClassInfo& Main::staticClassInfo() {
    // Built once, as a function-local static. Each static field binds a script name to the address
    // of a field in the shared records, so reads and writes by name reach that state directly.
    // Some names differ from their fields; for example "sys_env_apppath" is appDataPath. The tests
    // show values converted on the way in: a number put in the server array becomes text.
    static const rt::ClassInfo& info =
        rt::ClassBuilder<Main>("Main")
            .methods(RT_NAMED(Main, onQuit, init, registerUnity))
            .staticField("appPath", &installPaths().appPath)
            .staticField("localRes", &installPaths().localRes)
            .staticField("resourcePath", &installPaths().resourcePath)
            .staticField("resourceFilesData", &installPaths().resourceFilesData)
            .staticField("mainSwfData", &installPaths().mainSwfData)
            .staticField("programFiles", &installPaths().programFiles)
            .staticField("sys_env_apppath", &installPaths().appDataPath)
            .staticField("screenWidth", &screenMetrics().screenWidth)
            .staticField("screenHeight", &screenMetrics().screenHeight)
            .staticField("windowFullHeight", &screenMetrics().windowFullHeight)
            .staticField("windowInitW", &screenMetrics().windowInitW)
            .staticField("windowInitH", &screenMetrics().windowInitH)
            .staticField("borderX", &screenMetrics().borderX)
            .staticField("borderY", &screenMetrics().borderY)
            .staticField("captionHeight", &screenMetrics().captionHeight)
            .staticField("hotkeyName", &appWindows().hotkeyName)
            .staticField("isHotKey", &appWindows().isHotKey)
            .staticField("browserSet", &appWindows().browserSet)
            .staticField("lobbyWindow", &appWindows().lobbyWindow)
            .staticField("loginWindow", &appWindows().loginWindow)
            .staticField("userRegWindow", &appWindows().userRegWindow)
            .staticField("gamesWindow", &appWindows().gamesWindow)
            .staticField("tray", &appWindows().tray)
            .staticField("updateServerUrl", &versionCheck().updateServerUrl)
            .staticField("update_ServerUrls_arr", &versionCheck().serverUrls)
            .staticField("curUpdateServerInx", &versionCheck().currentServerIndex)
            .staticField("curUpdateServerUrl", &versionCheck().currentServerUrl)
            .staticField("httpEtag", &versionCheck().httpEtag)
            .staticField("updateVersion", &versionCheck().updateVersion)
            .staticField("updateModules", &versionCheck().updateModules)
            .staticField("isUpdateModulesInit", &versionCheck().isUpdateModulesInit)
            .staticField("isUpdateChecking", &versionCheck().isUpdateChecking)
            .staticField("updateLocalRoot", &downloadSettings().updateLocalRoot)
            .staticField("versionFileList", &downloadSettings().versionFileList)
            .staticField("versions", &downloadSettings().versions)
            .staticField("serverVerPath", &downloadSettings().serverVerPath)
            .staticMethods(RT_NAMED(Main, main, setFlashTrust, isGameNeedUpdate, destroyGame,
                                    onHotkey, showLoginWindow, showUserRegWindow))
            .build();
    return info;
}

// Makes the class findable by name, as ClassInfo::find("Main") does in the tests.
RT_REGISTER_CLASS(Main);

}  // namespace lobby
