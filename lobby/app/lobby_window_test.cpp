/*
 * Drives LobbyWindow the way its page does, through onJsCallBack, on the LobbyAndLoginTest fixture
 * with its lobby window, login window and recording host. RelayedGame stands in as a game window
 * and records each relayed operation as text such as "name(a,b)". Tests check those records, the
 * host's native calls and window properties, and the lobby page functions called. They cover
 * login, configuration, game relays, downloads, the boss key and the absence of a frame.
 */
#include "lobby/app/lobby_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/app/app_windows.h"
#include "lobby/app/window_test_support.h"
#include "lobby/games/game_window.h"
#include "runtime/class_builder.h"
#include "runtime/record.h"

namespace lobby {

// A game window that records the operations the lobby window relays to it.
class RelayedGame : public GameWindow {
    RT_CLASS(RelayedGame)
public:
    // One entry per relayed call, in arrival order.
    std::vector<std::string> received;

    // The key is always (gameType, 2, 3), matching the tests' page arguments {gameType, 2, 3};
    // wmode and fixSeat steer showGameWindow.
    void construct(int32_t gameType, int32_t wmode, bool fixSeat) {
        GameWindow::construct(
            rt::Record::of({{"wmode", wmode}}),
            rt::Record::of({{"game_type", gameType}, {"room_type", 2}, {"room_level", 3}}),
            fixSeat);
    }
    void sendDataToServer(rt::Value data) override { note("sendDataToServer", {data}); }
    void onGamePlayerEvent(std::optional<std::string> data, rt::Value value) override {
        note("onGamePlayerEvent", {rt::toValue(data), value});
    }
    void onAlertCallBack(std::optional<std::string> a, std::optional<std::string> b) override {
        note("onAlertCallBack", {rt::toValue(a), rt::toValue(b)});
    }
    void ReEnterRoom() override { note("ReEnterRoom", {}); }
    void setShow(bool flag) override { note("setShow", {flag}); }
    void messageSendResult(std::optional<std::string> result) override {
        note("messageSendResult", {rt::toValue(result)});
    }
    void startConnServer() override { note("startConnServer", {}); }
    void toEnterGameMoney(rt::Value value) override { note("toEnterGameMoney", {value}); }
    void closeExeGame() override { note("closeExeGame", {}); }

private:
    void note(const std::string& name, std::initializer_list<rt::Value> args) {
        std::string call = name + "(";
        // The comma is skipped right after '('. For example, note("x", {1, "a"}) builds "x(1",
        // then "x(1,a", and pushes "x(1,a)"; with no args it pushes "x()".
        for (const rt::Value& a : args) call += (call.back() == '(' ? "" : ",") + a.toString();
        received.push_back(call + ")");
    }
};

const rt::ClassInfo& RelayedGame::staticClassInfo() {
    return testing::testWindowClass<RelayedGame, GameWindow>("test.RelayedGame");
}

namespace {

class LobbyWindowTest : public testing::LobbyAndLoginTest {
protected:
    // Lists the games as open game windows, in this order, and forgets what they received while
    // they were made.
    void listGames(std::initializer_list<rt::Ref<RelayedGame>> games) {
        for (const rt::Ref<RelayedGame>& game : games) {
            appWindows().gamesWindow->push(game);
            // Cleared after listing so construction-time calls don't show up in the checks.
            game->received.clear();
        }
    }

    rt::Value page(const std::string& name, std::initializer_list<rt::Value> args = {}) {
        return lobby->onJsCallBack(name, rt::Array::of(args));
    }
    int lobbyShows() const {
        int n = 0;
        // Counts only show calls whose first argument names the lobby window.
        for (const auto& c : host.calls("cef_window_show")) n += c.args[0] == rt::Value("lobby");
        return n;
    }
    std::vector<std::string> pageFunctions() const {
        std::vector<std::string> out;
        for (const auto& [name, args] : pageCalls()) out.push_back(name);
        return out;
    }
};

TEST_F(LobbyWindowTest, IsMadeOnTheLobbyPageWithTheSystemMessageHookAndAnsiMenuTexts) {
    // The page path comes from the install's local resources.
    EXPECT_EQ(lobby->get_url(), "/opt/lobby/resource/lobby.html");
    EXPECT_TRUE(lobby->get_sysMessageHook());
    EXPECT_EQ(LobbyWindow::quitStr, "退出");
    EXPECT_FALSE(lobby->isLogin);
}

TEST_F(LobbyWindowTest, SetLoginStateOtherThanOneDoesNothing) {
    page("setLoginState", {0});
    page("setLoginState", {"1x"});
    // Neither 0 nor "1x" completes the login, so the host sees no call at all.
    EXPECT_TRUE(host.calls().empty());
    EXPECT_FALSE(lobby->isLogin);
}

TEST_F(LobbyWindowTest, TheFirstLoginMaximisesMakesTheTrayAndHidesTheLoginWindow) {
    // Recording is on, so the page should get "recodeAccount" and not the clearing script.
    lobby->recordAccount = true;
    lobby->loginUserName = "user";
    lobby->loginPassword = "secret";
    page("setLoginState", {1});
    EXPECT_TRUE(lobby->isLogin);
    EXPECT_TRUE(LobbyWindow::isInit);
    EXPECT_EQ(prop("lobby", testing::kMaximized), rt::Value(true));
    EXPECT_EQ(prop("login", testing::kEnabled), rt::Value(false));
    ASSERT_EQ(host.count("systray_create_icon"), 1);
    EXPECT_EQ(host.calls("systray_create_icon")[0].args,
              (std::vector<rt::Value>{"lobby", "/opt/lobby/Lobby.ico", "Lobby"}));
    EXPECT_EQ(pageFunctions(), std::vector<std::string>{"recodeAccount"});
    EXPECT_EQ(lobbyShows(), 1);

    host.clearCalls();
    // A second login makes no tray icon and shows the lobby no more times.
    page("setLoginState", {1});
    EXPECT_EQ(host.count("systray_create_icon"), 0);
    EXPECT_EQ(lobbyShows(), 0);
}

TEST_F(LobbyWindowTest, ALoginWithoutRememberingClearsTheRecordedAccount) {
    // Without a login window the login still completes, and the default of not recording clears
    // the account.
    appWindows().loginWindow = nullptr;
    page("setLoginState", {1});
    EXPECT_TRUE(lobby->isLogin);
    EXPECT_EQ(scripts(), std::vector<std::string>{"clearRecordAccount();"});
}

TEST_F(LobbyWindowTest, SwfReadyHandsThePageItsConfigurationAndShowsTheLogin) {
    Config::configs["debug"] = "1";
    lobby->isLogin = true;
    page("setSwfReady");
    EXPECT_FALSE(lobby->isLogin);
    auto calls = pageCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "loadAppConfig");
    EXPECT_EQ(
        calls[0].second.asArray()->items(),
        (std::vector<rt::Value>{"http://127.0.0.1:8080", nullptr, nullptr, nullptr, "1", ""}));
    EXPECT_EQ(calls[1].first, "init");
    EXPECT_EQ(prop("login", testing::kEnabled), rt::Value(true));
}

TEST_F(LobbyWindowTest, LoginAnswersReachTheLoginWindowWhenThereIsOne) {
    page("setCaptchaUrl", {nullptr});
    page("setLoginResult", {"bad'"});
    ASSERT_EQ(pageCalls().size(), 1u);
    // A null captcha URL reaches the login page as the text "null", and a quote in the result is
    // escaped in the script.
    EXPECT_EQ(pageCalls()[0].second.asArray()->items(), std::vector<rt::Value>{"null"});
    EXPECT_EQ(scripts(), std::vector<std::string>{"setLoginResult('bad\\'')"});
    appWindows().loginWindow = nullptr;
    host.clearCalls();
    page("setCaptchaUrl", {"x"});
    page("setLoginResult", {"ok"});
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(LobbyWindowTest, RemoteConfigRefreshesTheLoginTipBar) {
    page("setRemoteConfig");
    // Without an argument the remote configuration stays null.
    EXPECT_TRUE(Config::remoteConfigs.isNull());
    rt::Value values = rt::Record::of({{"pop", rt::Array::of({"/help/"})}});
    page("setRemoteConfig", {values});
    EXPECT_EQ(Config::remoteConfigs, values);
    ASSERT_EQ(pageCalls().size(), 1u);
    EXPECT_EQ(pageCalls()[0].first, "initTipBar");
    // "getRemoteConfig" is not in the lobby table, yet it answers with the stored values.
    EXPECT_EQ(page("getRemoteConfig"), values);
}

TEST_F(LobbyWindowTest, MessagesReachEveryGameWindow) {
    auto a = rt::create<testing::Recorder>();
    auto b = rt::create<testing::Recorder>();
    appWindows().gamesWindow->push(a);
    appWindows().gamesWindow->push(b);
    rt::Value message = rt::Record::of({{"messageType", 99}});
    // Both windows must receive each broadcast, in the order sent.
    page("onMessage", {message});
    page("onAccountUpdate", {5});
    for (const auto& w : {a, b}) {
        ASSERT_EQ(w->calls.size(), 2u);
        EXPECT_EQ(w->calls[0].first, "onMessage");
        EXPECT_EQ(w->calls[0].second, std::vector<rt::Value>{message});
        EXPECT_EQ(w->calls[1].first, "onAccountUpdate");
    }
    EXPECT_EQ(page("getGameWndCount"), rt::Value(2));
}

TEST_F(LobbyWindowTest, CallsForAGameKeyWithoutAWindowDoNothing) {
    for (const char* name :
         {"sendDataToServer", "onGamePlayerEvent", "onAlertCallBack", "toEnterGameMoney",
          "startConnServer", "gameMsgSnedResult", "closeExeGame"}) {
        // No game windows are listed, so every keyed call answers null and nothing reaches the
        // page.
        EXPECT_TRUE(page(name, {1, 2, 3, "data", "more"}).isNull()) << name;
    }
    EXPECT_TRUE(pageCalls().empty());
}

TEST_F(LobbyWindowTest, CallsForAGameKeyReachOnlyTheWindowOfThatKey) {
    auto game = rt::create<RelayedGame>(1, 0, false);
    auto other = rt::create<RelayedGame>(7, 0, false);
    // Only the window whose type is 1 matches the key (1, 2, 3) used below.
    listGames({other, game});
    page("sendDataToServer", {1, 2, 3, "packet"});
    page("onGamePlayerEvent", {1, 2, 3, nullptr, 4});
    page("onAlertCallBack", {1, 2, 3, "text", 1});
    page("toEnterGameMoney", {1, 2, 3, 500});
    page("startConnServer", {1, 2, 3});
    page("gameMsgSnedResult", {1, 2, 3, 0});
    page("closeExeGame", {1, 2, 3});
    EXPECT_EQ(game->received, (std::vector<std::string>{
                                  "sendDataToServer(packet)", "onGamePlayerEvent(null,4)",
                                  "onAlertCallBack(text,1)", "toEnterGameMoney(500)",
                                  "startConnServer()", "messageSendResult(0)", "closeExeGame()"}));
    EXPECT_TRUE(other->received.empty());
}

TEST_F(LobbyWindowTest, ShowingAFixedSeatFishGameReEntersItsRoom) {
    auto fish = rt::create<RelayedGame>(1, 1, true);
    auto plain = rt::create<RelayedGame>(5, 1, false);
    listGames({fish, plain});
    // Both are in wmode 1, but only the fixed-seat window re-enters its room, and it does so
    // before being shown.
    page("showGameWindow", {1, 2, 3});
    page("showGameWindow", {5, 2, 3});
    EXPECT_EQ(fish->received, (std::vector<std::string>{"ReEnterRoom()", "setShow(true)"}));
    EXPECT_EQ(plain->received, std::vector<std::string>{"setShow(true)"});
}

TEST_F(LobbyWindowTest, ShowGameWindowMinimisesTheLobbyEvenWithoutAGameWindow) {
    page("showGameWindow", {1, 2, 3});
    EXPECT_EQ(prop("lobby", testing::kMinimized), rt::Value(true));
    host.clearCalls();
    // Already minimised, so no window property is set the second time.
    page("showGameWindow", {1, 2, 3});
    EXPECT_EQ(host.count("window_set_prop"), 0);
}

TEST_F(LobbyWindowTest, ClosingStopsTheDownloadEngineAndQuitsOnce) {
    auto engine = rt::create<testing::Recorder>();
    lobby->downloadGame = engine;
    page("closeWindow");
    EXPECT_FALSE(lobby->downloadGame);
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].first, "OnDestroy");
    // After closeWindow, a close still reports handled; the engine has been stopped once and the
    // test expects one quit in all.
    EXPECT_TRUE(lobby->on_close());
    EXPECT_EQ(host.count("cef_app_quit"), 1);
}

// The lobby page's own names come before the window base's: "closeWindow" quits the program
// rather than closing the window, and a name only the base knows still reaches it.
TEST_F(LobbyWindowTest, TheLobbysOwnCallsComeBeforeTheWindowBases) {
    page("closeWindow");
    EXPECT_EQ(host.count("cef_app_quit"), 1);
    EXPECT_EQ(host.count("cef_window_close"), 0);
    page("maxWindow");
    EXPECT_EQ(prop("lobby", testing::kMaximized), rt::Value(true));
}

TEST_F(LobbyWindowTest, DownloadCallsWaitForTheEngineAndThenReachIt) {
    // Before an engine exists these calls answer null and are dropped.
    EXPECT_TRUE(page("getDownInfos").isNull());
    page("removeDownload", {"fish"});
    page("clearDownList");
    auto engine = rt::create<testing::Recorder>();
    // Assigning the engine means "downloadGame" reuses it instead of making one by name.
    lobby->downloadGame = engine;
    page("downloadGame", {"fish", 2});
    page("removeDownload", {"fish"});
    page("getDownInfos");
    ASSERT_EQ(engine->calls.size(), 3u);
    EXPECT_EQ(engine->calls[0].first, "DownloadClient");
    EXPECT_EQ(engine->calls[0].second, (std::vector<rt::Value>{"fish", "2"}));
    EXPECT_EQ(engine->calls[2].first, "getDownloadInfos");
}

TEST_F(LobbyWindowTest, ABossKeyThatCannotBeRegisteredLeavesTheOldKeyInPlace) {
    Config::userSets["hotkey"] = "F9,120,1";
    // Registration of code 121 fails with -1; any other code gets 7.
    host.answer("cef_app_registerhotkey", [](std::span<const rt::Value> a) {
        return rt::Value(a[3].toInt() == 121 ? -1 : 7);
    });
    rt::Value set = page("hotkeySet", {1});
    EXPECT_EQ(set.get("code"), rt::Value(120));
    // A kind other than "hotkey" is ignored and registers nothing.
    EXPECT_TRUE(page("saveUserSet", {"other", "F10", 121, 1}).isNull());
    EXPECT_EQ(host.count("cef_app_registerhotkey"), 0);
    EXPECT_EQ(page("saveUserSet", {"hotkey", "F10", 121, 1}), rt::Value(false));
    std::vector<int32_t> codes;
    for (const auto& c : host.calls("cef_app_registerhotkey")) codes.push_back(c.args[3].toInt());
    // The new code is tried first, then the old one is registered again after it fails.
    EXPECT_EQ(codes, (std::vector<int32_t>{121, 120}));
    EXPECT_EQ(Config::userSets["hotkey"], "F9,120,1");
}

TEST_F(LobbyWindowTest, SystemServicesGetAnsiTexts) {
    // The prefix makes every ANSI conversion visible in the native call arguments.
    host.answer("cef_unicode2ansi",
                [](std::span<const rt::Value> a) { return rt::Value("A:" + a[0].toString()); });
    EXPECT_EQ(page("copy", {"文本"}), rt::Value(true));
    EXPECT_EQ(host.calls("clipboard_set_text")[0].args[0], rt::Value("A:文本"));
    page("alert", {"标题", "内容", 1});
    EXPECT_EQ(host.calls("dialogs_message_box")[0].args,
              (std::vector<rt::Value>{"A:标题", "A:内容", true}));
    page("runApp", {"game.exe", "unused", "-fast", 1});
    EXPECT_EQ(host.calls("win_create_process")[0].args,
              (std::vector<rt::Value>{"A:game.exe", "-fast", "/opt/lobby/", false, true}));
}

TEST_F(LobbyWindowTest, OperationsForOtherWindowsCallTheLobbyPage) {
    lobby->sendGameDataToServer(1, 2, 3, "payload");
    lobby->closeGameTable(1, 2, 3);
    host.answer("frame_invokejsfunc", rt::Value("info"));
    EXPECT_EQ(lobby->getAccountInfo(), rt::Value("info"));
    EXPECT_EQ(pageFunctions(), (std::vector<std::string>{"sendGameDataToServer", "removeGameTable",
                                                         "getAccountInfo"}));
    // getAccountInfo passes null, not an empty array.
    EXPECT_TRUE(pageCalls()[2].second.isNull());
    page("sendMsg", {nullptr});
    EXPECT_EQ(pageCalls()[3].second.asArray()->items(), (std::vector<rt::Value>{"null", ""}));
    lobby->showLoginWindow();
    EXPECT_FALSE(lobby->isLogin);
}

TEST_F(LobbyWindowTest, WithoutAPageFrameTheOperationsDoNothing) {
    // A main frame id of -1 leaves the window with no page frame.
    host.answer("browser_getmainframeid", -1);
    auto blank = open(rt::create<LobbyWindow>(), "blank");
    EXPECT_TRUE(blank->getUserInfo(1, 2, 3, 4).isNull());
    EXPECT_TRUE(blank->getAccountInfo().isNull());
    blank->toLogin("u", "p", "", true);
    blank->gameAlert(1, 2, 3, "a", "b");
    EXPECT_TRUE(pageCalls().empty());
    // The credentials are still stored even though no page was called.
    EXPECT_EQ(blank->loginUserName, "u");
}

}  // namespace
}  // namespace lobby
