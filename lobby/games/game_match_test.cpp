// The match game window: held-back rooms and texts until the game links, alerts, and the
// window's end when its game ends.

#include "lobby/games/game_match.h"

#include <sstream>
#include <string>

#include "lobby/games/game_test_support.h"
#include "runtime/trace.h"
#include "runtime/trace_limit.h"

namespace lobby {
namespace {

// Every window made here gets the handle "plug#1", because plug_create is the first primitive
// listed and answers it, unless a test erases that answer.
class GameMatchTest : public games::testing::PlugWindowTest<GameMatch> {
protected:
    GameMatchTest()
        : PlugWindowTest({"plug_create", "plug_link", "plug_destroy", "plug_send", "plug_closegame",
                          "plug_setroom"},
                         "plug#1") {}

    rt::Ref<GameMatch> make(bool fixSeat) {
        // The app "match" and the room's room_type 4 are what the link call later shows as
        // "match.exe, 4".
        auto info = rt::Record::of({{"wmode", 7}, {"app", "match"}, {"id", 3}});
        return create(rt::Value(info), room(1, 4, 1), fixSeat);
    }
};

TEST_F(GameMatchTest, HeldRoomsThenTextsReachTheGameWhenItLinks) {
    auto window = make(true);
    // Sent before any start, this text is dropped: it never shows among the plug calls.
    window->onJsCallBack("onSocket", rt::Array::of({"early"}));
    window->setShow(true);
    EXPECT_TRUE(window->process_exist);
    window->onJsCallBack("onSocket", rt::Array::of({"one"}));
    window->onJsCallBack("RoomInfo", rt::Array::of({rt::Record::of({{"serverId", 9}})}));
    window->onJsCallBack("onSocket", rt::Array::of({"two"}));
    // A second setShow(true) starts nothing more, so plug_link appears once.
    window->setShow(true);
    // At the link the held room is replayed first and the held texts after it in arrival order,
    // although "one" came before the room.
    window->onPlugLink(false);
    // Once linked, a room goes to the plug at once.
    window->onJsCallBack("RoomInfo", rt::Array::of({rt::Record::of({{"serverId", 10}})}));
    const std::vector<std::string> expected = {
        "plug_create(GameMatch)",
        "plug_link(plug#1, match.exe, 4)",
        "plug_setroom(plug#1, { serverId : 9 })",
        "plug_send(plug#1, one, true)",
        "plug_send(plug#1, two, true)",
        "plug_setroom(plug#1, { serverId : 10 })",
    };
    EXPECT_EQ(plug.calls, expected) << "the early text is dropped by the start; one start only";
    EXPECT_EQ(pageCalls(window), std::vector<std::string>{"getPlugRoomInfo[]"});
    EXPECT_EQ(GameMatch::plugLibrary.msg_packet_arr->size(), 0);
    EXPECT_EQ(GameMatch::plugLibrary.msg_room_arr->size(), 0);
}

// The window's trace lines, each from its own source line.
TEST_F(GameMatchTest, TracesTheStartTheLinkAndTheTexts) {
    ::testing::internal::CaptureStdout();
    auto window = make(false);
    // The construction already traced one setShow:true; this call is the second.
    window->setShow(true);
    window->onJsCallBack("onSocket", rt::Array::of({"bet"}));
    window->onPlugLink(false);
    window->onPlugMsg(R"({"tag":"won"})");
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> messages;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        // rfind from position 0 checks that the line starts with the source file's name.
        EXPECT_EQ(line.rfind("game_match.cpp:", 0), 0u) << line;
        messages.push_back(line.substr(line.find(": ") + 2));
    }
    const std::vector<std::string> expected = {"GameMatch",    "setShow:true",
                                               "setShow:true", "recivemsg<-----bet",
                                               "plug link",    R"(SendMsg----->:{"tag":"won"})"};
    EXPECT_EQ(messages, expected) << "the construction's setShow finds no handle yet";
}

TEST_F(GameMatchTest, AFloodOfBrokenGameTextsWritesABoundedTrace) {
    auto window = make(false);
    const std::string text(1200, 'x');
    // Counts are cleared before and after, so earlier tests cannot use up the limit and this flood
    // cannot limit later tests.
    rt::forgetTraceCounts();
    ::testing::internal::CaptureStdout();
    // No text is JSON, so each is traced and dropped; 101000 texts are far more than the limit.
    for (int i = 0; i < 101000; ++i) window->onPlugMsg(text);
    const std::string out = ::testing::internal::GetCapturedStdout();
    rt::forgetTraceCounts();
    // Two places trace each text: the window's "SendMsg" and the drop (the parser's message
    // takes more than one line).
    int sent = 0;
    int dropped = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        sent += line.rfind("game_match.cpp:", 0) == 0;
        dropped += line.rfind("plug_packets.cpp:", 0) == 0;
    }
    // Each tracing place writes exactly kLines lines however many texts come.
    EXPECT_EQ(sent, rt::TraceLimit::kLines);
    EXPECT_EQ(dropped, rt::TraceLimit::kLines);
    EXPECT_LT(out.size(), 64u * 1024);
    EXPECT_TRUE(pageCalls(window).empty());
}

TEST_F(GameMatchTest, RoomBeforeTheStartIsDroppedAndAskedForAgain) {
    auto window = make(true);
    // Arriving before setShow has made a plug, this room is dropped rather than held: after the
    // link only plug_create and plug_link were called, and the start asks the page for the room
    // again.
    window->onJsCallBack("RoomInfo", rt::Array::of({rt::Record::of({{"serverId", 1}})}));
    window->setShow(true);
    window->onPlugLink(true);
    EXPECT_EQ(plug.calls.size(), 2u) << plug.calls.back();
    EXPECT_EQ(pageCalls(window), std::vector<std::string>{"getPlugRoomInfo[]"});
}

TEST_F(GameMatchTest, AlertsAreTracedSentToTheGameOrToTheLobby) {
    auto window = make(false);
    window->onPlugLink(true);
    plug.calls.clear();
    // This text is only traced, so nothing reaches the plug.
    window->gameAlert("连接超时，是否重新连接?");
    EXPECT_TRUE(plug.calls.empty());
    // Without a fixed seat the alert goes to the game as a packet text; its second argument holds
    // the JSON.
    window->gameAlert("房间已关闭！");
    ASSERT_EQ(plug.calls.size(), 1u);
    EXPECT_EQ(plug.values[plug.values.size() - 1][1],
              rt::Value(R"({"type":"game","tag":"alert","body":"房间已关闭！"})"));
    EXPECT_TRUE(lobbyCalls().empty());

    auto fixed = make(true);
    // With a fixed seat the same alert goes to the lobby page with the room's game type, room
    // type, level and title.
    fixed->gameAlert("房间已关闭！");
    EXPECT_EQ(lobbyCalls(), std::vector<std::string>{"gameAlert[1,4,1,Room,房间已关闭！]"});
}

TEST_F(GameMatchTest, GameCloseDestroysTheWindowOnlyAfterTheCallback) {
    auto window = make(false);
    window->setShow(true);
    // process_exist drops at once, but the destroy is posted as a task and happens only when tasks
    // run.
    window->onGameClose(0);
    EXPECT_FALSE(window->process_exist);
    EXPECT_FALSE(window->isToDestroy) << "the plug-in is still on the stack";
    runTasks(window);
    EXPECT_TRUE(window->isToDestroy);
    // A window without a fixed seat never calls closeGameWindow in its page.
    EXPECT_TRUE(pageCallArgs(window, "closeGameWindow").empty()) << "no fixed-seat question";
}

TEST_F(GameMatchTest, WithoutAPlugInTextsAreDroppedAndNothingStarts) {
    // With no answer to plug_create the recorder returns null, so the window has no handle and
    // every later plug call is skipped.
    plug.answers.erase("plug_create");
    auto window = make(false);
    window->onJsCallBack("onSocket", rt::Array::of({"lost"}));
    window->setShow(true);
    window->onPlugLink(true);
    window->onJsCallBack("RoomInfo", rt::Array::of({rt::Record::of({})}));
    window->closeExeGame();
    EXPECT_EQ(plug.calls, std::vector<std::string>{"plug_create(GameMatch)"});
    EXPECT_EQ(GameMatch::plugLibrary.msg_packet_arr->size(), 0);
}

TEST_F(GameMatchTest, DestroyFreesThePlugInAndALaterRoomDoesNotReachIt) {
    auto window = make(false);
    // Put into the registry so the test can see the destroy take it out again.
    Main::gamesWindow->push(rt::Value(window));
    window->onPlugLink(true);
    window->on_destroy();
    // A room after destruction makes no plug call, so plug_destroy stays the last call.
    window->onJsCallBack("RoomInfo", rt::Array::of({rt::Record::of({})}));
    EXPECT_EQ(plug.calls.back(), "plug_destroy(plug#1)");
    EXPECT_EQ(Main::gamesWindow->size(), 0);
}

TEST_F(GameMatchTest, GameTextsReachThePageAsPacketsAndBrokenTextsDoNot) {
    auto window = make(false);
    // Only this JSON object reaches the page, as sendDataToServer, and its extra field x is left
    // out.
    window->onPlugMsg(R"({"type":"game","tag":"bet","body":{"n":5},"x":1})");
    // Plain text, a top-level array and deeply nested brackets are each dropped without a page
    // call.
    window->onPlugMsg("not json");
    window->onPlugMsg("[1,2]");
    window->onPlugMsg(std::string(1000, '['));
    window->onPlugMsg(R"({"type":"game","body":)" + std::string(2000, '[') + "}");
    EXPECT_EQ(
        pageCalls(window),
        std::vector<std::string>{"sendDataToServer[{ type : game, tag : bet, body : { n : 5 } }]"});
}

}  // namespace
}  // namespace lobby
