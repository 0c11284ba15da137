/*
 * Tests BaseWindow against a test host that records native calls by name (window creation, drag,
 * frame loads, browser launches, process starts) and lets a test read and set window properties.
 * BaseWindowTest opens one window on a program page and clears the recorded calls, so each test
 * sees only what its own steps caused. Its helpers drive the page-call entry, the popup handler on
 * the browser object and the navigation handler, and read back what was launched or loaded. The
 * tests cover sizing, page calls, serving of local resources, popup and navigation rules, menus,
 * alerts, maximise and restore, and the window region.
 */
#include "lobby/app/base_window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lobby/app/app_windows.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/page_calls.h"
#include "lobby/app/screen_metrics.h"
#include "lobby/app/window_test_support.h"
#include "lobby/bindings/cef/cef_response.h"
#include "lobby/bindings/cef/page_callers.h"
#include "lobby/games/game_window.h"
#include "runtime/bytes.h"
#include "runtime/class_builder.h"
#include "runtime/record.h"

namespace lobby {

// A window that sizes itself as a game window, as the game windows that say so do.
class GameSizedWindow : public BaseWindow {
    RT_CLASS(GameSizedWindow)
public:
    // The flag is set after BaseWindow::construct has run. The tests call on_create afterwards,
    // and that is where the game size and region are taken.
    void construct() {
        BaseWindow::construct("game.html", nullptr, nullptr);
        isGameWindow = true;
    }
};

// Registers the class under a test name, with BaseWindow as its parent, through the shared
// test-support helper.
const rt::ClassInfo& GameSizedWindow::staticClassInfo() {
    return testing::testWindowClass<GameSizedWindow, BaseWindow>("test.GameSizedWindow");
}

namespace {

class BaseWindowTest : public testing::WindowTest {
protected:
    // Opening registers the window with the host under the name "base", which is how setProp and
    // prop reach it. Clearing the calls drops the creation records, so the counts in each test
    // start at zero.
    BaseWindowTest() {
        window = open(rt::create<BaseWindow>("resource/page.html", nullptr, nullptr), "base");
        host.clearCalls();
    }

    // Goes through onJsCallBack, the same entry that a call from the page takes, with the
    // arguments packed into one array.
    rt::Value page(const std::string& name, std::initializer_list<rt::Value> args = {}) {
        return window->onJsCallBack(name, rt::Array::of(args));
    }
    bool popup(const std::string& url) {
        // Calls the handler that the window installed on its browser object rather than the member
        // itself. This checks the wiring as well as the rule.
        return rt::Value(window->get_cefBrowser()).get("onBeforePopup").call({url}).toBool();
    }
    // Passes navigation type 0 and a null request. The tests here vary only the main flag, the
    // frame name and the address.
    bool browse(bool isMain, const std::string& frame, const std::string& url) {
        return window->onBeforeBrowse(isMain, frame, url, 0, nullptr);
    }
    std::vector<std::string> launched() const {
        std::vector<std::string> out;
        // The first argument of each browser_launch call is the address handed to the system
        // browser.
        for (const auto& c : host.calls("browser_launch")) out.push_back(c.args[0].toString());
        return out;
    }
    std::vector<std::string> loaded() const {
        std::vector<std::string> out;
        for (const auto& c : host.calls("frame_loadurl")) {
            // Joins the third and fourth arguments as "frame>address", so one check names both the
            // target frame and the page.
            out.push_back(c.args[2].toString() + ">" + c.args[3].toString());
        }
        return out;
    }
    void rules(std::initializer_list<rt::Value> list) {
        // Replaces the remote configuration with one that holds only the given address rules. Each
        // rule is an array of pattern, number and replacement.
        Config::remoteConfigs = rt::Record::of({{"urlRules", rt::Array::of(list)}});
    }

    rt::Ref<BaseWindow> window;
};

TEST_F(BaseWindowTest, IsMadeFramelessOnAProgramPageAtTheInitialSize) {
    rt::Ref<BaseWindow> w = rt::create<BaseWindow>("resource/a.html", 0, 700);
    auto made = host.calls("cef_window_create");
    ASSERT_EQ(made.size(), 1u);
    // A width of 0 takes the initial width of 1536 on the test screen, while the given height of
    // 700 is kept.
    EXPECT_EQ(made[0].args[0], rt::Value(1536));
    EXPECT_EQ(made[0].args[1], rt::Value(700));
    EXPECT_EQ(made[0].args[2], rt::Value(cef::CefWindow::WF_NO_CAPTION));
    // The relative address is resolved against the program folder.
    EXPECT_EQ(w->get_url(), "/opt/lobby/resource/a.html");
}

TEST_F(BaseWindowTest, DragAndResizeDoNothingWhileMaximised) {
    // While the host reports the window as maximised, both the drag and the resize page calls are
    // ignored.
    setProp("base", testing::kMaximized, true);
    page("startDrag");
    page("resize", {"TL"});
    EXPECT_EQ(host.count("window_drag"), 0);
    EXPECT_EQ(host.count("window_resize"), 0);
    setProp("base", testing::kMaximized, false);
    page("startDrag");
    page("resize", {"TL"});
    EXPECT_EQ(host.count("window_drag"), 1);
    ASSERT_EQ(host.count("window_resize"), 1);
    EXPECT_EQ(host.calls("window_resize")[0].args[1], rt::Value(4));
    page("maxWindow");
    EXPECT_EQ(prop("base", testing::kMaximized), rt::Value(true));
}

TEST_F(BaseWindowTest, ConfigurationCallsAnswerAndForgetTheSiteWhenItChanges) {
    // An unknown key answers null, not an empty string.
    EXPECT_TRUE(page("getConfigVar", {"missing"}).isNull());
    EXPECT_EQ(page("getConfigVar", {"product"}), rt::Value("Lobby"));
    BaseWindow::initSiteVar();
    EXPECT_EQ(BaseWindow::siteUrl, "http://127.0.0.1:8080");
    // Setting "site" clears the cached address, so the next initSiteVar reads the new value.
    page("setConfigVar", {"site", "http://127.0.0.1:9090"});
    EXPECT_FALSE(BaseWindow::siteUrl.has_value());
    BaseWindow::initSiteVar();
    EXPECT_EQ(BaseWindow::siteUrl, "http://127.0.0.1:9090");
    // setMachibeCode stores its argument as Config::machineCodeStr.
    page("setMachibeCode", {"M-1"});
    EXPECT_EQ(Config::machineCodeStr, "M-1");
}

TEST_F(BaseWindowTest, PageFunctionsOfOtherWindowsGetTheTrailingArgumentsOnlyWhenThereAreAny) {
    appWindows().lobbyWindow = rt::create<LobbyWindow>();
    open(appWindows().lobbyWindow, "lobby");
    host.clearCalls();
    // With no trailing arguments, the page function gets null in place of an empty array. With
    // trailing arguments, they go to it as one array.
    page("execLobbyJs", {"f"});
    page("execLobbyJs", {"g", 1, "two"});
    auto calls = pageCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "f");
    EXPECT_TRUE(calls[0].second.isNull());
    EXPECT_EQ(calls[1].first, "g");
    ASSERT_TRUE(calls[1].second.asArray());
    EXPECT_EQ(calls[1].second.asArray()->items(), (std::vector<rt::Value>{1, "two"}));
    // The second call went to the frame registered as "lobby".
    EXPECT_EQ(host.calls("frame_invokejsfunc")[1].args[0], rt::Value("lobby"));
    // No login window and no game window have been opened in this test. These calls answer null
    // and reach no page.
    EXPECT_TRUE(page("execLoginJs", {"h"}).isNull());
    EXPECT_TRUE(page("execGameJs", {"h", 1, 2, 3}).isNull());
    EXPECT_TRUE(pageCalls().size() == 2u);
}

TEST_F(BaseWindowTest, AGameFunctionGetsNoArgumentArrayWithExactlyFourArguments) {
    auto game = rt::create<GameWindow>(
        rt::Record::of({{"wmode", 0}}),
        rt::Record::of({{"game_type", 1}, {"room_type", 2}, {"room_level", 3}}), false);
    open(game, "game");
    appWindows().gamesWindow->push(game);
    host.clearCalls();
    // The three numbers after the name select the game opened with game_type 1, room_type 2 and
    // room_level 3. Only the arguments after them form the array, so exactly four arguments give
    // null. The call with 9 matches no open game, which leaves two page calls.
    page("execGameJs", {"f", 1, 2, 3});
    page("execGameJs", {"g", 1, 2, 3, "x"});
    page("execGameJs", {"h", 9, 2, 3, "x"});
    auto calls = pageCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "f");
    EXPECT_TRUE(calls[0].second.isNull());
    EXPECT_EQ(calls[1].second.asArray()->items(), std::vector<rt::Value>{"x"});
    EXPECT_EQ(host.calls("frame_invokejsfunc")[0].args[0], rt::Value("game"));
}

TEST_F(BaseWindowTest, OtherNamesReachTheWindowsMembers) {
    // A name with no special case reaches a member by name. A field is read when there is no
    // argument, and written when there is one, with null returned. A method is called. An unknown
    // name answers null.
    EXPECT_EQ(page("isMaxWindow"), rt::Value(false));
    EXPECT_TRUE(page("isMaxWindow", {true}).isNull());
    EXPECT_TRUE(window->isMaxWindow);
    rt::Value menu = rt::Record::of({{"typeFlags", 35}, {"selectionText", ""}});
    EXPECT_EQ(page("onBeforeMenu", {menu}), rt::Value(true));
    EXPECT_TRUE(page("noSuchMember", {1}).isNull());
}

TEST_F(BaseWindowTest, ServesTheLobbyMovieAndArchiveEntriesWithTheirTypes) {
    auto serve = [&](const std::string& url, rt::Ref<cef::CefResponse> r) {
        return window->onBeforeResourceLoad(url, r);
    };
    auto response = rt::create<cef::CefResponse>();
    // While mainSwfData is unset, neither address is served.
    EXPECT_TRUE(serve("http://127.0.0.1/LobbyClientMain.swf", response).isNull());
    EXPECT_TRUE(serve("file:///opt/lobby/LobbyClientMain.swf", response).isNull());
    installPaths().mainSwfData = rt::Bytes::of("FWS");
    // Once the bytes are set, the file address is served even with a query, with status 200 and
    // the movie's mime type.
    EXPECT_EQ(serve("file:///opt/lobby/LobbyClientMain.swf?v=2", response).asBytes(),
              installPaths().mainSwfData);
    EXPECT_EQ(response->mimeType, "application/x-shockwave-flash");
    EXPECT_EQ(response->status, 200);

    installPaths().resourcePath = "/opt/lobby/resource/";
    EXPECT_TRUE(serve("file:///opt/lobby/resource/lobby.html", rt::create<cef::CefResponse>())
                    .isNull());  // pages come from the folder
    installPaths().resourceFilesData =
        std::map<std::string, rt::Ref<rt::Bytes>>{{"css/main.css", rt::Bytes::of("body{}")},
                                                  {"img/a b.png", rt::Bytes::of("png")},
                                                  {"data.bin", rt::Bytes::of("raw")}};
    auto css = rt::create<cef::CefResponse>();
    // Letter case and the query are ignored when the entry is looked up. The stored key is
    // "css/main.css", whose content is six bytes long.
    EXPECT_EQ(serve("file:///OPT/lobby/Resource/CSS/Main.css?x=1", css).asBytes()->data().size(),
              6u);
    EXPECT_EQ(css->mimeType, "text/css");
    auto png = rt::create<cef::CefResponse>();
    // The percent-escaped space is decoded before the lookup, so the address finds "img/a b.png".
    EXPECT_FALSE(serve("file:///opt/lobby/resource/img/a%20b.png", png).isNull());
    EXPECT_EQ(png->mimeType, "image/png");
    auto bin = rt::create<cef::CefResponse>();
    EXPECT_FALSE(serve("file:///opt/lobby/resource/data.bin", bin).isNull());
    EXPECT_EQ(bin->status, 200);
    // An extension with no known type still gets status 200, but mimeType stays unset.
    EXPECT_FALSE(bin->mimeType.has_value());
    auto none = rt::create<cef::CefResponse>();
    EXPECT_TRUE(serve("file:///opt/lobby/resource/missing.js", none).isNull());
    // A missing entry leaves the response at status 0 and lets the browser load the address
    // itself.
    EXPECT_EQ(none->status, 0);
    // An address outside the resource folder is not looked up among the stored entries.
    EXPECT_TRUE(serve("file:///opt/other/css/main.css", none).isNull());
}

TEST_F(BaseWindowTest, PopupsStayInTheSiteOrLeaveForTheSystemBrowser) {
    // An address inside the site cancels the popup and loads the page in the window's mainFrame
    // instead.
    EXPECT_FALSE(popup("http://127.0.0.1:8080/news.html"));
    EXPECT_EQ(loaded(), std::vector<std::string>{"mainFrame>http://127.0.0.1:8080/news.html"});
    // The same page with a fragment is cancelled too, but nothing new is loaded.
    EXPECT_FALSE(popup("http://127.0.0.1:8080/news.html#top"));
    EXPECT_EQ(loaded().size(), 1u);
    // The site address appearing in the query does not make this a site address. Both it and the
    // .zip download go to the system browser.
    EXPECT_FALSE(popup("http://127.0.0.2/x?u=http://127.0.0.1:8080"));
    EXPECT_FALSE(popup("http://127.0.0.1:8080/client.zip"));
    EXPECT_EQ(launched(), (std::vector<std::string>{"http://127.0.0.2/x?u=http://127.0.0.1:8080",
                                                    "http://127.0.0.1:8080/client.zip"}));
    // A devtools address is let through, so it opens as a popup.
    EXPECT_TRUE(popup("chrome-devtools://devtools/inspector.html"));
}

TEST_F(BaseWindowTest, PopupRulesReopenTheRewrittenAddressAsAnEscapedLiteral) {
    rules({rt::Array::of({"^http://127\\.0\\.0\\.3/(.*)$", 2, "http://127.0.0.1:8080/$1"}),
           rt::Array::of({"plain", 2, ""})});
    EXPECT_FALSE(popup("http://127.0.0.3/p');runApp('calc"));
    ASSERT_EQ(scripts().size(), 1u);
    // Quotes in the rewritten address are escaped with backslashes, so the address stays one
    // string literal in the window.open script.
    EXPECT_EQ(scripts()[0], "window.open('http://127.0.0.1:8080/p\\');runApp(\\'calc')");
    // Patterns match regardless of case, so "plain" finds "PLAIN". With an empty replacement the
    // popup is let through and nothing is launched.
    EXPECT_TRUE(popup("http://127.0.0.9/PLAIN"));
    EXPECT_TRUE(launched().empty());
}

TEST_F(BaseWindowTest, NavigationRefusesTheMainFrameOnceTheLobbyPageHasLoaded) {
    // The first main-frame load is allowed and sets isMainFrameLoad.
    EXPECT_TRUE(browse(true, "", "file:///opt/lobby/resource/lobby.html"));
    EXPECT_TRUE(window->isMainFrameLoad);
    // After that, every main-frame navigation is refused, including the same page. Other frames
    // are not affected.
    EXPECT_FALSE(browse(true, "", "file:///opt/lobby/resource/lobby.html"));
    EXPECT_FALSE(browse(true, "", "http://127.0.0.1:8080/index.html"));
    EXPECT_TRUE(browse(false, "side", "http://127.0.0.1:8080/index.html"));
}

TEST_F(BaseWindowTest, NavigationSendsOutsideOrRefusesByAddress) {
    // A logout address in mainFrame is refused without launching anything.
    EXPECT_FALSE(browse(false, "mainFrame", "http://127.0.0.1:8080/logout/"));
    EXPECT_FALSE(browse(false, "mainFrame", "http://127.0.0.2/elsewhere"));
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/bbs/1"));
    // A fragment address inside the site is refused and not launched either.
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/a#b"));
    EXPECT_EQ(launched(), (std::vector<std::string>{"http://127.0.0.2/elsewhere",
                                                    "http://127.0.0.1:8080/bbs/1"}));
    // When the host finds no frame with the target name, the navigation is refused.
    host.answer("browser_getframeobj", rt::Value());
    EXPECT_FALSE(browse(false, "gone", "http://127.0.0.1:8080/fine.html"));
}

// Payment pages go to the desktop's default browser as the opener's one argument, never into
// the window; an address that the opener would read as an option or as several arguments is not
// handed to it.
TEST_F(BaseWindowTest, PaymentPagesOpenWithTheDesktopOpenerOnly) {
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/payment/go?a=1&b=2"));
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/payment/"));
    // An address that starts with "-", or that holds a blank or a quote, is refused without
    // starting a process.
    EXPECT_FALSE(browse(false, "side", "-x/payment/"));
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/payment/ --new-window"));
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/payment/\"a"));
    const auto started = host.calls("win_create_process");
    ASSERT_EQ(started.size(), 2u);
    for (const auto& call : started) {
        // The first call takes the address with its query unchanged, "&" included.
        EXPECT_EQ(call.args[0], rt::Value("xdg-open"));
        EXPECT_EQ(call.args[2], rt::Value(""));
        EXPECT_EQ(call.args[3], rt::Value(false));
        EXPECT_EQ(call.args[4], rt::Value(false));
    }
    EXPECT_EQ(started[0].args[1], rt::Value("http://127.0.0.1:8080/payment/go?a=1&b=2"));
    EXPECT_EQ(started[1].args[1], rt::Value("http://127.0.0.1:8080/payment/"));
    EXPECT_TRUE(loaded().empty());
    EXPECT_TRUE(launched().empty());
}

// The program's own address rules are tried in a fixed order and the first part found decides.
TEST_F(BaseWindowTest, TheFirstFixedAddressRuleFoundDecides) {
    // This address holds both "logout" and "bbs" and is launched, so the bbs rule is tried before
    // the logout one. The last address, which has only logout, is refused silently.
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/logout/bbs/"));
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/pay/payment/"));
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.1:8080/logout/go/"));
    EXPECT_EQ(launched(), std::vector<std::string>{"http://127.0.0.1:8080/logout/bbs/"});
    ASSERT_EQ(host.count("win_create_process"), 1);
    EXPECT_EQ(host.calls("win_create_process")[0].args[1],
              rt::Value("http://127.0.0.1:8080/pay/payment/"));
    EXPECT_TRUE(loaded().empty());
}

TEST_F(BaseWindowTest, APlaceholderAddressLoadsTheConfiguredPageInTheTargetFrame) {
    Config::configs["payment_url"] = "/user/charge.html";
    Config::configs["index_url"] = "http://127.0.0.1:8080/index.html";
    // A %7B$name%7D placeholder is replaced by the configuration value. A relative value is joined
    // to the site address, and the result loads in the target frame.
    EXPECT_FALSE(browse(false, "side", "file:///opt/lobby/%7B$payment_url%7D"));
    EXPECT_FALSE(browse(false, "side", "file:///opt/lobby/%7B$index_url%7D"));
    EXPECT_EQ(loaded(), (std::vector<std::string>{"side>http://127.0.0.1:8080/user/charge.html",
                                                  "side>http://127.0.0.1:8080/index.html"}));
    // An unknown name is an ordinary local file, from outside the page folder: a frame does not
    // load it.
    EXPECT_FALSE(browse(false, "side", "file:///opt/lobby/%7B$unknown%7D"));
}

// A frame's document can script the window's other documents, the page bridge included, so
// frames load local files from the page folder only, and no srcdoc or data document; the main
// frame keeps its rules (a document there is judged when it calls).
TEST_F(BaseWindowTest, FramesLoadLocalFilesFromThePageFolderOnly) {
    // Sets the page folder and the site that PageCallers trusts. Frame loads are judged against
    // that page folder.
    cef::PageCallers::trust("/opt/lobby/resource/", "http://127.0.0.1:8080/");
    // Before the lobby page has loaded, the main frame is not held to the page folder, even for a
    // local file outside it.
    EXPECT_TRUE(browse(true, "", "file:///opt/lobby/tivro/lurnap.html"));
    EXPECT_TRUE(browse(false, "side", "file:///opt/lobby/resource/games/side.html"));
    // Inside the page folder, an unknown placeholder is an ordinary file name and loads.
    EXPECT_TRUE(browse(false, "side", "file:///opt/lobby/resource/%7B$unknown%7D"));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(browse(false, "side", "file:///tmp/download/evil.html"));
    // The folder match is case-sensitive, so "RESOURCE" counts as outside the folder, unlike the
    // lookup used for serving resources.
    EXPECT_FALSE(browse(false, "side", "file:///opt/lobby/RESOURCE/lobby.html"));
    EXPECT_FALSE(browse(false, "side", "about:srcdoc"));
    EXPECT_FALSE(
        browse(false, "side", "data:text/html,<script>parent.cefhx.call('runApp')</script>"));
    // An address rule that lets an address through does not let such a document in.
    rules({rt::Array::of({"evil", 0, ""})});
    EXPECT_FALSE(browse(false, "side", "file:///tmp/evil.html"));
    const std::string trace = ::testing::internal::GetCapturedStdout();
    // Each refusal is traced to standard output with the frame name and the address.
    EXPECT_NE(trace.find("frame side may not load file:///tmp/download/evil.html"),
              std::string::npos)
        << trace;
    EXPECT_TRUE(launched().empty());
    EXPECT_TRUE(loaded().empty());
}

TEST_F(BaseWindowTest, NavigationRulesFillConfigurationNamesAndActInOrder) {
    Config::configs["media_url"] = "127.0.0.5";
    rules({rt::Array::of({"http://{media_url}/", 0, ""}),
           rt::Array::of({"^http://127\\.0\\.0\\.6/", 0, "http://127.0.0.1:8080/"}),
           rt::Array::of({"127\\.0\\.0\\.7", 1, ""})});
    // The {media_url} in the pattern is filled from the configuration. The first rule then matches
    // and lets the address through.
    EXPECT_TRUE(browse(false, "mainFrame", "http://127.0.0.5/movie.swf"));
    // The second rule's replacement rewrites the matched part, and the frame loads the result.
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.6/page.html"));
    EXPECT_EQ(loaded(), std::vector<std::string>{"side>http://127.0.0.1:8080/page.html"});
    // The third rule sends the address to the system browser.
    EXPECT_FALSE(browse(false, "side", "http://127.0.0.7/x"));
    EXPECT_EQ(launched(), std::vector<std::string>{"http://127.0.0.7/x"});
}

TEST_F(BaseWindowTest, ABrokenRulePatternMatchesNothing) {
    // The pattern "([" does not compile. The rule is skipped and does not fail the navigation.
    rules({rt::Array::of({"([", 1, ""})});
    EXPECT_TRUE(browse(false, "side", "http://127.0.0.1:8080/ok.html"));
    EXPECT_TRUE(launched().empty());
}

TEST_F(BaseWindowTest, MenusAndTheCaptchaAlert) {
    // With typeFlags 2, an empty selection text suppresses the menu. A record without
    // selectionText keeps the menu.
    EXPECT_TRUE(window->onBeforeMenu(rt::Record::of({{"typeFlags", 35}, {"selectionText", ""}})));
    EXPECT_FALSE(window->onBeforeMenu(rt::Record::of({{"typeFlags", 2}, {"selectionText", ""}})));
    EXPECT_TRUE(window->onBeforeMenu(rt::Record::of({{"typeFlags", 2}})));
    EXPECT_TRUE(window->onJSAlert(false, "", "hello"));
    EXPECT_TRUE(pageCalls().empty());
    // Only the captcha-failed alert text is handled: the alert is suppressed and setAuthVerifyCode
    // is called in the page.
    EXPECT_FALSE(window->onJSAlert(false, "", std::string(kCaptchaFailedAlert)));
    ASSERT_EQ(pageCalls().size(), 1u);
    EXPECT_EQ(pageCalls()[0].first, "setAuthVerifyCode");
}

TEST_F(BaseWindowTest, MaximiseAndRestoreTellThePage) {
    window->on_maximize();
    EXPECT_TRUE(window->isMaxWindow);
    setProp("base", testing::kMinimized, true);
    // A restore while the window is minimised keeps the maximised flag, so the page is not told
    // anything.
    window->on_restore();
    EXPECT_TRUE(window->isMaxWindow);
    setProp("base", testing::kMinimized, false);
    window->on_restore();
    EXPECT_FALSE(window->isMaxWindow);
    // Each real change is reported to the page once, through maxOrNormalWindow.
    EXPECT_EQ(scripts(),
              (std::vector<std::string>{"maxOrNormalWindow(true);", "maxOrNormalWindow(false);"}));
}

TEST_F(BaseWindowTest, AWindowIsCutToTheInitialSizeAndCentred) {
    rt::Ref<BaseWindow> w = rt::create<BaseWindow>("resource/b.html", nullptr, nullptr);
    setProp("b", testing::kWidth, 1800);
    setProp("b", testing::kHeight, 900);
    w->on_create("b");
    // A window of 1800 by 900 is cut down to the initial size and centred on the test screen.
    EXPECT_EQ(prop("b", testing::kWidth), rt::Value(1536));
    EXPECT_EQ(prop("b", testing::kHeight), rt::Value(832));
    EXPECT_EQ(prop("b", testing::kLeft), rt::Value(192));
    EXPECT_EQ(prop("b", testing::kTop), rt::Value(104));
    // The minimum size set on create does not depend on the window's own size.
    EXPECT_EQ(w->minSize->width, 1000);
    EXPECT_EQ(w->minSize->height, 600);
    auto round = host.calls("window_setround");
    ASSERT_FALSE(round.empty());
    EXPECT_EQ(round.back().args[1].get("x"), rt::Value(3));
    EXPECT_EQ(round.back().args[1].get("width"), rt::Value(1540));
}

TEST_F(BaseWindowTest, OnAWideScreenAGameWindowIs1350By710) {
    rt::Ref<GameSizedWindow> game = rt::create<GameSizedWindow>();
    game->on_create("game");
    EXPECT_EQ(prop("game", testing::kWidth), rt::Value(1350));
    EXPECT_EQ(prop("game", testing::kHeight), rt::Value(710));
    EXPECT_EQ(prop("game", testing::kLeft), rt::Value(283));
    EXPECT_EQ(prop("game", testing::kTop), rt::Value(167));
    // A game window installs no popup handler on its browser, but it keeps the navigation handler.
    EXPECT_TRUE(rt::Value(game->get_cefBrowser()).get("onBeforePopup").isNull());
    EXPECT_TRUE(rt::Value(game->get_cefBrowser()).get("onBeforeBrowse").isFunction());
}

TEST_F(BaseWindowTest, OnASmallScreenAGameWindowIsScaled) {
    // Shrinks the test screen so that the game size no longer fits and must be scaled.
    screenMetrics().screenWidth = 1280;
    screenMetrics().windowFullHeight = 544;
    rt::create<GameSizedWindow>()->on_create("small");
    // scale = min((1280 - 4 - 275) / 1000, (544 - 4 - 30) / 680) = 0.75: 1025 x 540, and a width
    // below the screen's takes the screen's.
    EXPECT_EQ(prop("small", testing::kWidth), rt::Value(1280));
    EXPECT_EQ(prop("small", testing::kHeight), rt::Value(540));
}

}  // namespace
}  // namespace lobby
