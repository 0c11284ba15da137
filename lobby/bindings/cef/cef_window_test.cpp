/*
 * Tests CefWindow against a fake host that records each host call with its arguments. HookWindow
 * logs which hooks fire and registers a field and a method by name, so page calls and by-name
 * property access can reach them. The Host fixture answers window creation by calling on_create at
 * once, numbering handles hwnd-1, hwnd-2 and so on, while tests that use a bare FakeHost never get
 * a handle unless they call on_create themselves. Each test builds its window through makeWindow
 * and then checks the hooks log or the recorded host calls.
 */
#include "lobby/bindings/cef/cef_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/cef_browser.h"
#include "lobby/bindings/cef/cef_browser_settings.h"
#include "lobby/bindings/cef/page_callers.h"
#include "lobby/bindings/cef/rect.h"
#include "lobby/bindings/cef/size.h"
#include "lobby/bindings/fake_host.h"
#include "runtime/class_builder.h"
#include "runtime/create.h"

namespace cef {
namespace {

// A window class of the program's kind: it overrides the hooks and adds members of its own.
class HookWindow : public CefWindow {
    RT_CLASS(HookWindow)
public:
    // The hooks in the order they fired, so tests can check both that a hook ran and that one was
    // skipped.
    std::vector<std::string> hooks;
    // What onClose answers; false makes on_close refuse the close.
    bool closeAnswer = true;
    int32_t score = 3;

    // Recording the handle shows _handle was already set when the hook ran during construction.
    void onCreate() override { hooks.push_back("onCreate:" + _handle.toString()); }
    bool onClose() override {
        hooks.push_back("onClose");
        return closeAnswer;
    }
    void onDestroy() override { hooks.push_back("onDestroy"); }
    bool onSize() override {
        hooks.push_back("onSize");
        return false;
    }
    bool onMinimize() override {
        hooks.push_back("onMinimize");
        return false;
    }
    std::string greet(std::string who, int32_t times) {
        return "hello " + who + " x" + std::to_string(times);
    }
};

// Registering score and greet by name is what lets on_jscall and rt::Value get/set find them; a
// name left out here answers null to a page call.
const rt::ClassInfo& HookWindow::staticClassInfo() {
    static const rt::ClassInfo& info = rt::ClassBuilder<HookWindow>("test.HookWindow")
                                           .extends<CefWindow>()
                                           .field("score", &HookWindow::score)
                                           .method("greet", &HookWindow::greet)
                                           .build();
    return info;
}

// A host that creates the native window at once, as the browser host may, calling on_create
// by name while the window is still being constructed.
struct Host : bindings::FakeHost {
    int windows = 0;
    Host() {
        // args[3] is the window being built; calling on_create on it here runs before rt::create
        // returns.
        answer("cef_window_create", [this](std::span<const rt::Value> args) {
            // Pre-increment makes the first window hwnd-1 and the second hwnd-2.
            args[3].callMember("on_create", {"hwnd-" + std::to_string(++windows)});
            return rt::Value();
        });
    }
};

rt::Ref<HookWindow> makeWindow() {
    // A null window flag leaves _windowFlag at 0.
    return rt::create<HookWindow>("http://127.0.0.1/lobby.html", 800, 600, rt::Value(),
                                  rt::create<CefBrowserSettings>());
}

TEST(CefWindowTest, OnCreateDuringConstructionReachesTheSubclass) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    // The subclass's onCreate ran even though creation happened inside the base construction
    // steps.
    EXPECT_EQ(window->hooks, std::vector<std::string>{"onCreate:hwnd-1"});
    ASSERT_EQ(CefApp::naviteWindows->size(), 1);
    EXPECT_EQ(CefApp::naviteWindows->get(0), rt::Value(window));
    EXPECT_EQ(window->_windowFlag, 0);
    EXPECT_EQ(window->get_url(), "http://127.0.0.1/lobby.html");
    ASSERT_TRUE(window->minSize);
    EXPECT_EQ(window->minSize->width, 0);

    std::vector<rt::Value> create = host.calls("cef_window_create")[0].args;
    EXPECT_EQ(create[0], rt::Value(800));
    EXPECT_TRUE(create[2].isNull());
    EXPECT_EQ(create[4], rt::Value(window->get_cefBrowser()));
    // The url is also readable by name through the class's registered properties.
    EXPECT_EQ(rt::Value(window).get("url").str(), "http://127.0.0.1/lobby.html");
}

TEST(CefWindowTest, ResizeSendsTheEdgeCodeAndBottomRightForAnythingElse) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    // Matching is exact and case-sensitive: L through BL send 1 to 7, while "BR", "br", "X" and
    // the null edge below all send 8.
    for (const char* edge : {"L", "R", "T", "TL", "TR", "B", "BL", "BR", "br", "X"}) {
        window->resize(edge);
    }
    window->resize(std::nullopt);
    std::vector<int32_t> codes;
    for (const auto& c : host.calls("window_resize")) codes.push_back(c.args[1].toInt());
    EXPECT_EQ(codes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8}));
}

TEST(CefWindowTest, ShowBeforeTheHandleSendsNothingButKeepsTheState) {
    bindings::FakeHost host;
    rt::Ref<HookWindow> window = makeWindow();
    // Without a handle show only updates _visible, so get_visible still follows the last call.
    window->show(false);
    EXPECT_FALSE(window->get_visible());
    window->set_visible(true);
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(host.count("cef_window_show"), 0);

    window->on_create("hwnd-9");
    // show(true) with its defaults and set_visible(true) send identical arguments, so both go the
    // same way.
    rt::Value(window).callMember("show", {true});
    window->set_visible(true);
    auto shows = host.calls("cef_window_show");
    ASSERT_EQ(shows.size(), 2u);
    for (const auto& s : shows) {
        EXPECT_EQ(s.args, (std::vector<rt::Value>{"hwnd-9", true, true, false, true}));
    }
}

TEST(CefWindowTest, PropertiesGoToTheHostEveryTime) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    rt::Value w(window);
    // The bare host answers null, and a null answer reads as true for a bool property.
    EXPECT_TRUE(w.get("maximized").toBool()) << "a null answer reads as true";
    host.answer("window_get_prop", [](std::span<const rt::Value> args) {
        // The answer is the property id times 100, except id 12, which answers 0; so top reading
        // 600 shows its id is 6.
        return args[1].toInt() == 12 ? rt::Value(0) : rt::Value(args[1].toInt() * 100);
    });
    EXPECT_FALSE(w.get("maximized").toBool());
    EXPECT_TRUE(w.get("enabled").toBool());
    EXPECT_EQ(w.get("top"), rt::Value(600));
    EXPECT_EQ(w.get("width"), rt::Value(300));
    EXPECT_TRUE(window->get_dropTarget());
    EXPECT_EQ(host.calls("window_get_prop").back().args[1], rt::Value(9));

    // A set answers the value it was given, after sending handle, property id and value.
    EXPECT_EQ(w.set("left", 44), rt::Value(44));
    EXPECT_EQ(w.set("resizable", false), rt::Value(false));
    auto sets = host.calls("window_set_prop");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].args, (std::vector<rt::Value>{"hwnd-1", 5, 44}));
    EXPECT_EQ(sets[1].args, (std::vector<rt::Value>{"hwnd-1", 0, false}));
}

TEST(CefWindowTest, TitleAndMessageHook) {
    bindings::FakeHost host;
    rt::Ref<HookWindow> window = makeWindow();
    rt::Value w(window);
    // Before a handle exists the title is only kept, and get_title returns it without asking the
    // host.
    w.set("title", "Lobby");
    EXPECT_EQ(host.count("window_set_title"), 0);
    EXPECT_EQ(w.get("title").str(), "Lobby");
    w.set("sysMessageHook", true);
    // The message hook is sent even with a null handle and is also kept in _sysMessageHook.
    EXPECT_EQ(host.calls("window_set_message_hook")[0].args,
              (std::vector<rt::Value>{nullptr, true}));
    EXPECT_TRUE(w.get("_sysMessageHook").toBool());
    window->on_create("h");
    w.set("title", "Game");
    EXPECT_EQ(host.calls("window_set_title")[0].args, (std::vector<rt::Value>{"h", "Game"}));
}

TEST(CefWindowTest, CloseAsksOnCloseButDestroyDoesNot) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    rt::Value w(window);
    window->closeAnswer = false;
    // close only asks the host; the host's later call to on_close is what consults onClose.
    window->close();
    EXPECT_EQ(host.calls("cef_window_close")[0].args[0].str(), "hwnd-1");
    // onClose answering false makes on_close answer false, so the window stays.
    EXPECT_FALSE(w.callMember("on_close", {}).toBool());
    window->destroy();
    EXPECT_TRUE(window->isToDestroy);
    // After destroy, on_close answers true without calling onClose, as the single "onClose" entry
    // in the log shows.
    EXPECT_TRUE(w.callMember("on_close", {}).toBool());
    EXPECT_EQ(window->hooks, (std::vector<std::string>{"onCreate:hwnd-1", "onClose"}));
}

TEST(CefWindowTest, CloseAfterQuitDestroysWithoutAsking) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    // Once the app quits, close marks the window for destruction instead of asking onClose.
    CefApp::quit();
    window->close();
    EXPECT_TRUE(window->isToDestroy);
    EXPECT_TRUE(window->on_close());
    // Only the onCreate entry is present, so onClose never ran.
    EXPECT_EQ(window->hooks.size(), 1u);
}

TEST(CefWindowTest, WindowHooksRunEvenAfterQuitAndDuringDestruction) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    window->destroy();
    CefApp::quit();
    rt::Value w(window);
    // Size and minimize still reach the subclass's hooks and pass on their false answers after
    // destroy and quit.
    EXPECT_FALSE(w.callMember("on_size", {}).toBool());
    EXPECT_FALSE(w.callMember("on_minimize", {}).toBool());
    // HookWindow keeps the base onRestore, and both restore and fullscreen answer true.
    EXPECT_TRUE(w.callMember("on_restore", {}).toBool());
    EXPECT_TRUE(w.callMember("on_fullscreen", {}).toBool());
    // A page call answers null here even for a registered method.
    EXPECT_TRUE(w.callMember("on_jscall", {"greet", rt::Array::of({"x", 1})}).isNull());
    EXPECT_EQ(window->hooks, (std::vector<std::string>{"onCreate:hwnd-1", "onSize", "onMinimize"}));
}

TEST(CefWindowTest, OnDestroyForgetsTheHandleButKeepsTheBrowser) {
    Host host;
    rt::Ref<HookWindow> first = makeWindow();
    rt::Ref<HookWindow> second = makeWindow();
    rt::Ref<CefBrowser> browser = second->get_cefBrowser();
    // on_destroy answers 1 for the first window and 0 for the second as the two are destroyed in
    // turn.
    EXPECT_EQ(rt::Value(first).callMember("on_destroy", {}), rt::Value(1));
    EXPECT_EQ(rt::Value(second).callMember("on_destroy", {}), rt::Value(0));
    EXPECT_EQ(second->hooks.back(), "onDestroy");
    // The handle is cleared and the settings dropped, but the browser stays with the window, its
    // back-reference cleared.
    EXPECT_TRUE(second->_handle.isNull());
    EXPECT_FALSE(second->cefBrowserSet);
    EXPECT_EQ(second->get_cefBrowser(), browser);
    EXPECT_EQ(rt::Value(browser).get("_cefWindow"), rt::Value());
}

TEST(CefWindowTest, PageCallsFallBackToTheWindowsMemberOfThatName) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    rt::Value w(window);
    EXPECT_EQ(w.callMember("on_jscall", {"greet", rt::Array::of({"ann", 2})}).str(),
              "hello ann x2");
    // A field name with an empty or null argument list reads the field.
    EXPECT_EQ(w.callMember("on_jscall", {"score", rt::make<rt::Array>()}), rt::Value(3));
    EXPECT_EQ(w.callMember("on_jscall", {"score", nullptr}), rt::Value(3));
    // With arguments the field is written from the first one (9; the extra 10 is ignored) and the
    // call answers null.
    EXPECT_TRUE(w.callMember("on_jscall", {"score", rt::Array::of({9, 10})}).isNull());
    EXPECT_EQ(window->score, 9);
    EXPECT_TRUE(w.callMember("on_jscall", {"noSuchCall", rt::Array::of({1})}).isNull());
}

TEST(CefWindowTest, PageCallsFromAForeignDocumentAreRefused) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    rt::Value w(window);
    // Trusts file addresses under the folder and http addresses under the site; the calls below
    // show both kinds accepted.
    PageCallers::trust("/opt/game/resource/", "http://site.test/");
    EXPECT_EQ(w.callMember("on_jscall", {"score", nullptr, "file:///opt/game/resource/a.html"}),
              rt::Value(3));
    EXPECT_EQ(w.callMember("on_jscall", {"score", nullptr, "http://site.test/x/frame.html"}),
              rt::Value(3));
    testing::internal::CaptureStdout();
    // Refused calls print a trace line naming the call and the caller.
    EXPECT_TRUE(w.callMember("on_jscall", {"score", nullptr, "http://evil.test/"}).isNull());
    EXPECT_TRUE(
        w.callMember("on_jscall", {"score", rt::Array::of({9}), "file:///tmp/a.html"}).isNull());
    // An empty caller address is refused too.
    EXPECT_TRUE(w.callMember("on_jscall", {"score", nullptr, ""}).isNull());
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("page call \"score\" refused from \"http://evil.test/\""),
              std::string::npos)
        << trace;
    // Still 3, so the refused write to score never ran.
    EXPECT_EQ(window->score, 3);
}

// A frame of any document can run script in another frame of its window, so a call counts as
// the least trusted document of the window: the host names them all, the caller first.
TEST(CefWindowTest, PageCallsFromAWindowHoldingAForeignDocumentAreRefused) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    rt::Value w(window);
    PageCallers::trust("/opt/game/resource/", "http://site.test/");
    const std::string lobby = "file:///opt/game/resource/lobby.html";
    const auto call = [&](const std::vector<std::string>& documents) {
        auto list = rt::make<rt::Array>();
        for (const std::string& d : documents) list->push(rt::Value(d));
        return w.callMember("on_jscall", {"score", rt::Array::of({7}), list});
    };
    // Every document is under the trusted folder or site, or is about:blank, so the call runs and
    // score becomes 7.
    EXPECT_TRUE(call({lobby, "file:///opt/game/resource/side.html", "about:blank",
                      "http://site.test/frame.html"})
                    .isNull());
    EXPECT_EQ(window->score, 7);
    testing::internal::CaptureStdout();
    for (const char* stranger :
         {"about:srcdoc", "data:text/html,<script>parent.cefhx.call('runApp')</script>",
          "file:///tmp/elsewhere.html", "file:///opt/game/RESOURCE/lobby.html",
          "http://evil.test/"}) {
        // One foreign document anywhere in the list refuses the call; the path match is
        // case-sensitive, so RESOURCE counts as foreign.
        EXPECT_TRUE(call({lobby, "about:blank", stranger}).isNull()) << stranger;
    }
    // about:blank is accepted only as another document, not as the caller.
    EXPECT_TRUE(call({"about:blank", lobby}).isNull());
    // An empty list names no caller and is refused.
    EXPECT_TRUE(call({}).isNull());
    const std::string trace = testing::internal::GetCapturedStdout();
    // The trace names the caller and the foreign document the window also holds.
    EXPECT_NE(trace.find("page call \"score\" refused from \"" + lobby +
                         "\": the window also holds \"about:srcdoc\""),
              std::string::npos)
        << trace;
    EXPECT_EQ(window->score, 7);
}

TEST(CefWindowTest, SetRoundNeedsBothValues) {
    Host host;
    rt::Ref<HookWindow> window = makeWindow();
    rt::Ref<Rect> rect = rt::create<Rect>(0, 0, 800, 600);
    // With a null size nothing is sent; both the rect and the size are needed.
    window->setRound(rect, nullptr);
    EXPECT_EQ(host.count("window_setround"), 0);
    rt::Ref<Size> corner = rt::create<Size>(6.0, 6.0);
    window->setRound(rect, corner);
    // The host receives the handle, then the rect and size objects themselves.
    EXPECT_EQ(host.calls("window_setround")[0].args,
              (std::vector<rt::Value>{"hwnd-1", rect, corner}));
}

}  // namespace
}  // namespace cef
