// DevTools page events turned into the program's browser events, from recorded messages.
#include "platform/cefhx/page_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cefhx/fake_devtools.h"
#include "platform/cefhx/test_window.h"
#include "runtime/create.h"

namespace cefhx {
namespace {

// Feeds recorded DevTools messages from the fake browser into a PageEvents.
// Target.targetInfoChanged goes to onTargetInfoChanged with its targetInfo, and every other method
// to onPageEvent. The window's object records each event it gets in payloads as name and payload
// text, and answers every one with `answer`. Window 1 starts with a Known target "T", session "S",
// a main frame "T" with no parent, and its events registered.
class PageEventsTest : public ::testing::Test {
protected:
    PageEventsTest() {
        browser.onEvents(
            [this](const std::string& method, const Json::Value& params, const std::string&) {
                if (method == "Target.targetInfoChanged") {
                    events.onTargetInfoChanged(window, params["targetInfo"]);
                } else {
                    events.onPageEvent(window, method, params);
                }
            });
        object = rt::create<testing::RecordingWindow>();
        object->onEvent = [this](const std::string& name, const rt::Value& payload) {
            payloads.push_back(name + " " + payload.toString());
            return answer;
        };
        window = std::make_shared<HostWindow>(1, rt::Value(object), rt::Value(), 640, 480, 0);
        window->target = TargetState::Known;
        window->targetId = "T";
        window->sessionId = "S";
        window->addFrame("T", "");
        // The loop starts at 1, so ids from 1 to kBrowserEventCount - 1 are registered and id 0 is
        // not.
        for (int id = 1; id < kBrowserEventCount; ++id) window->setEventRegistered(id, true);
    }

    testing::FakeDevTools browser;
    // The hooks follow the order of the Hooks fields. sendToPage forwards to the fake on the
    // window's session id; each other hook only appends a label to `hooks`, where "loaded" also
    // carries the address.
    PageEvents events{{[this](HostWindow& w, const std::string& method, const Json::Value& params,
                              DevToolsTransport::Reply reply) {
                           return browser.send(method, params, w.sessionId, std::move(reply));
                       },
                       [this](const std::shared_ptr<HostWindow>&, const Json::Value&) {
                           hooks.push_back("requestPaused");
                       },
                       [this](const std::shared_ptr<HostWindow>&, const Json::Value&) {
                           hooks.push_back("bindingCalled");
                       },
                       [this](const std::shared_ptr<HostWindow>&, const std::string& url) {
                           hooks.push_back("loaded " + url);
                       },
                       [this](HostWindow&) { hooks.push_back("title"); },
                       [this](const std::shared_ptr<HostWindow>&) { hooks.push_back("close"); }}};
    rt::Ref<testing::RecordingWindow> object;
    std::shared_ptr<HostWindow> window;
    // Labels of the hooks called, in order.
    std::vector<std::string> hooks;
    // One entry per event raised, "name payload text".
    std::vector<std::string> payloads;
    // What every raised event answers; null until a test sets it.
    rt::Value answer;
};

// Main frame T commits, child F attaches and commits as "ad", F loads, T stops loading, then T
// moves to a fragment within its document.
TEST_F(PageEventsTest, FramesNavigateLoadAndReportTheirAddresses) {
    browser.receive(R"({"method":"Page.frameNavigated","sessionId":"S","params":{"frame":)"
                    R"({"id":"T","url":"file:///opt/game/index.html"}}})");
    browser.receive(R"({"method":"Page.frameAttached","sessionId":"S",)"
                    R"("params":{"frameId":"F","parentFrameId":"T"}})");
    browser.receive(R"({"method":"Page.frameNavigated","sessionId":"S","params":{"frame":)"
                    R"({"id":"F","parentId":"T","name":"ad","url":"file:///opt/game/ad.html"}}})");
    browser.receive(
        R"({"method":"Page.frameStartedLoading","sessionId":"S","params":{"frameId":"F"}})");
    browser.receive(
        R"({"method":"Page.frameStoppedLoading","sessionId":"S","params":{"frameId":"F"}})");
    browser.receive(
        R"({"method":"Page.frameStoppedLoading","sessionId":"S","params":{"frameId":"T"}})");
    browser.receive(R"({"method":"Page.navigatedWithinDocument","sessionId":"S",)"
                    R"("params":{"frameId":"T","url":"file:///opt/game/index.html#top"}})");
    // F's load end comes before T's, yet only T's reaches the mainFrameLoaded hook, as the check
    // below shows.
    EXPECT_EQ(object->calls, (std::vector<std::string>{
                                 "onAddressChange file:///opt/game/index.html",
                                 "onAddressChange file:///opt/game/ad.html",
                                 "onLoadStart",
                                 "onLoadEnd file:///opt/game/ad.html",
                                 "onLoadEnd file:///opt/game/index.html",
                                 "onAddressChange file:///opt/game/index.html#top",
                             }));
    // Only the main frame's load end reaches the desktop.
    EXPECT_EQ(hooks, std::vector<std::string>{"loaded file:///opt/game/index.html"});
    ASSERT_NE(window->frameByName("ad"), nullptr);
    EXPECT_EQ(window->frameByName("ad")->url, "file:///opt/game/ad.html");
    // A swap keeps the frame; a real detach removes it.
    browser.receive(
        R"({"method":"Page.frameDetached","sessionId":"S","params":{"frameId":"F","reason":"swap"}})");
    EXPECT_NE(window->frameByName("ad"), nullptr);
    browser.receive(R"({"method":"Page.frameDetached","sessionId":"S","params":{"frameId":"F"}})");
    EXPECT_EQ(window->frameByName("ad"), nullptr);
}

TEST_F(PageEventsTest, AMainFrameNavigationAsksForTheHistoryWhenNavStateIsRegistered) {
    browser.receive(R"({"method":"Page.frameNavigated","sessionId":"S","params":{"frame":)"
                    R"({"id":"T","url":"file:///a.html"}}})");
    // NavStateChange is registered by the fixture, so the commit of T sends exactly one history
    // request.
    ASSERT_EQ(browser.sentOf("Page.getNavigationHistory").size(), 1u);
    Json::Value history(Json::objectValue);
    history["currentIndex"] = 1;
    history["entries"].append("a");
    history["entries"].append("b");
    // currentIndex 1 of two entries means back is possible and forward is not.
    ASSERT_TRUE(browser.reply("Page.getNavigationHistory", history));
    // payloads[0] is the AddressChange of the commit, payloads[1] the NavStateChange built from
    // the reply.
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[1], "onNavStateChange { x : true, y : false }");

    window->setEventRegistered(static_cast<int>(BrowserEvent::NavStateChange), false);
    browser.taken();
    browser.receive(R"({"method":"Page.frameNavigated","sessionId":"S","params":{"frame":)"
                    R"({"id":"T","url":"file:///b.html"}}})");
    // With NavStateChange unregistered, a main-frame commit asks for no history at all.
    EXPECT_TRUE(browser.sentOf("Page.getNavigationHistory").empty());
}

TEST_F(PageEventsTest, DialogsAreAnsweredAsTheProgramSays) {
    // Opens a dialog of the given type and returns the params of the first answer sent, or null
    // when none was sent.
    auto dialog = [&](const std::string& type) {
        browser.taken();
        browser.receive(R"({"method":"Page.javascriptDialogOpening","sessionId":"S","params":)"
                        R"({"type":")" +
                        type +
                        R"(","message":"sure?","url":"file:///a.html",)"
                        R"("defaultPrompt":"guest"}})");
        const auto answers = browser.sentOf("Page.handleJavaScriptDialog");
        return answers.empty() ? Json::Value() : answers[0].params;
    };
    answer = rt::Value(false);
    // The program's false refuses a confirm, and its true accepts the next one.
    EXPECT_FALSE(dialog("confirm")["accept"].asBool());
    answer = rt::Value(true);
    EXPECT_TRUE(dialog("confirm")["accept"].asBool());
    EXPECT_TRUE(dialog("alert")["accept"].asBool()) << "an alert is accepted whatever is answered";
    // A prompt is answered with its default text, "guest", without asking the program.
    EXPECT_EQ(dialog("prompt")["promptText"], "guest");
    window->setEventRegistered(static_cast<int>(BrowserEvent::JSConfirm), false);
    answer = rt::Value(false);
    // With JSConfirm unregistered the confirm is not raised, so the program's false has no effect.
    EXPECT_TRUE(dialog("confirm")["accept"].asBool()) << "unregistered confirms are accepted";
    // Only the two registered confirms reached the program.
    EXPECT_EQ(object->count("onJSConfirm sure?"), 2);
    EXPECT_EQ(object->count("onJSAlert sure?"), 1);
}

// The page's leave prompt is the desktop's close unless the browser is taking the main frame
// to another document: the close is refused and handed to the program after the answer, a
// navigation goes on and the program hears nothing.
TEST_F(PageEventsTest, ALeavePromptIsTheDesktopsCloseUnlessTheBrowserIsNavigating) {
    // Opens a beforeunload prompt with the hooks cleared and returns whether its single answer
    // accepts.
    auto prompt = [&] {
        browser.taken();
        hooks.clear();
        browser.receive(R"({"method":"Page.javascriptDialogOpening","sessionId":"S","params":)"
                        R"({"type":"beforeunload","message":"","url":"file:///a.html"}})");
        const auto answers = browser.sentOf("Page.handleJavaScriptDialog");
        EXPECT_EQ(answers.size(), 1u);
        return !answers.empty() && answers[0].params["accept"].asBool();
    };
    auto started = [&](const std::string& frame, const std::string& type) {
        browser.receive(R"({"method":"Page.frameStartedNavigating","sessionId":"S","params":)"
                        R"({"frameId":")" +
                        frame + R"(","url":"file:///b.html","navigationType":")" + type + R"("}})");
    };
    // No navigation has started, so the prompt is the desktop's close: refused and handed on.
    EXPECT_FALSE(prompt()) << "a close keeps the page";
    EXPECT_EQ(hooks, std::vector<std::string>{"close"});

    // A reload of main frame T sets leavingDocument.
    started("T", "reload");
    EXPECT_TRUE(prompt()) << "a reload leaves";
    EXPECT_TRUE(hooks.empty());
    // T's commit clears the flag again.
    browser.receive(R"({"method":"Page.frameNavigated","sessionId":"S","params":{"frame":)"
                    R"({"id":"T","url":"file:///b.html"}}})");
    EXPECT_FALSE(prompt()) << "once the navigation has committed, a prompt is a close again";
    EXPECT_EQ(hooks, std::vector<std::string>{"close"});

    // Moves within the document unload nothing, and a frame's navigation is not the window's.
    browser.receive(R"({"method":"Page.frameAttached","sessionId":"S",)"
                    R"("params":{"frameId":"F","parentFrameId":"T"}})");
    // F is a child frame, so its navigation to another document does not count as the window's.
    started("F", "differentDocument");
    // Same-document moves of T leave the flag clear.
    started("T", "historySameDocument");
    started("T", "sameDocument");
    EXPECT_FALSE(prompt());
    // A history move to another document of T sets it.
    started("T", "historyDifferentDocument");
    EXPECT_TRUE(prompt());
}

// Each new main document is activated so that its leave handler may ask; frames are not.
TEST_F(PageEventsTest, EachMainDocumentIsActivatedAsItsContextIsMade) {
    browser.receive(R"({"method":"Page.frameAttached","sessionId":"S",)"
                    R"("params":{"frameId":"F","parentFrameId":"T"}})");
    // Both frames get a default context with id 7, but only T's is the main frame's.
    for (const char* frame : {"T", "F"}) {
        browser.receive(
            std::string(R"({"method":"Runtime.executionContextCreated","sessionId":"S",)"
                        R"("params":{"context":{"id":7,"auxData":{"isDefault":true,)"
                        R"("frameId":")") +
            frame + R"("}}}})");
    }
    const auto evaluations = browser.sentOf("Runtime.evaluate");
    // Only the main frame's context got the activation, made with userGesture true and context 7.
    ASSERT_EQ(evaluations.size(), 1u);
    EXPECT_TRUE(evaluations[0].params["userGesture"].asBool());
    EXPECT_EQ(evaluations[0].params["contextId"], 7);
}

TEST_F(PageEventsTest, EachTitleChangeIsReportedOnce) {
    const auto title = [&](const std::string& text) {
        browser.receive(R"({"method":"Target.targetInfoChanged","params":{"targetInfo":)"
                        R"({"targetId":"T","title":")" +
                        text + R"("}}})");
    };
    // Before browserReady, "early" raises no event and calls no hook; `hooks` stays empty here.
    title("early");
    EXPECT_TRUE(object->calls.empty()) << "no title before the page side exists";
    window->browserReady = true;
    // "Lobby" twice and then "Game": three reports, two changes.
    title("Lobby");
    title("Lobby");
    title("Game");
    EXPECT_EQ(object->calls,
              (std::vector<std::string>{"onTitleChange Lobby", "onTitleChange Game"}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"title", "title", "title"}))
        << "Chromium writes every reported title on the window";
}

TEST_F(PageEventsTest, ScriptContextsFollowTheirFramesAndACrashIsALoadError) {
    browser.receive(R"({"method":"Page.frameNavigated","sessionId":"S","params":{"frame":)"
                    R"({"id":"T","url":"file:///a.html"}}})");
    // Context 7 is not a default one and is ignored.
    browser.receive(R"({"method":"Runtime.executionContextCreated","sessionId":"S","params":)"
                    R"({"context":{"id":7,"auxData":{"frameId":"T","isDefault":false}}}})");
    EXPECT_EQ(window->mainFrame()->contextId, 0) << "only default contexts count";
    // Default context 8 is recorded on the main frame.
    browser.receive(R"({"method":"Runtime.executionContextCreated","sessionId":"S","params":)"
                    R"({"context":{"id":8,"auxData":{"frameId":"T","isDefault":true}}}})");
    EXPECT_EQ(window->mainFrame()->contextId, 8);
    // Destroying context 8 puts the frame back to 0.
    browser.receive(R"({"method":"Runtime.executionContextDestroyed","sessionId":"S",)"
                    R"("params":{"executionContextId":8}})");
    EXPECT_EQ(window->mainFrame()->contextId, 0);
    // The crash arrives with empty params and is reported as a load error of the main frame's
    // address.
    browser.receive(R"({"method":"Inspector.targetCrashed","sessionId":"S","params":{}})");
    EXPECT_EQ(object->calls.back(), "onLoadError file:///a.html");
    // Both methods are only handed to their hooks, even with empty params.
    browser.receive(R"({"method":"Fetch.requestPaused","sessionId":"S","params":{}})");
    browser.receive(R"({"method":"Runtime.bindingCalled","sessionId":"S","params":{}})");
    EXPECT_EQ(hooks, (std::vector<std::string>{"requestPaused", "bindingCalled"}));
}

}  // namespace
}  // namespace cefhx
