// The Pexmor fishing window: the two start roads, held-back users, rooms and texts, carried
// money and the self-closing game.

#include "lobby/games/pexmor_fish_game_window.h"
#include "lobby/games/game_test_support.h"

namespace lobby {
namespace {

// The fixture records each primitive call in plug.calls, and its plug_create answers the handle
// "pex#1" that later calls receive.
class PexmorFishTest : public games::testing::PlugWindowTest<PexmorFishGameWindow> {
protected:
    PexmorFishTest()
        : PlugWindowTest({"plug_create", "plug_link", "plug_destroy", "plug_send", "plug_closegame",
                          "plug_setuser", "plug_setroom"},
                         "pex#1") {}

    // Window mode 1 and app "pexfish"; the link calls in these tests show the program as
    // "pexfish.exe". The id defaults to 7, which is not the self-closing game.
    rt::Ref<PexmorFishGameWindow> make(bool fixSeat, int32_t id = 7) {
        auto info = rt::Record::of({{"wmode", 1}, {"app", "pexfish"}, {"id", id}});
        return create(rt::Value(info), room(2, 3, 1), fixSeat, rt::Value("/gamepexfish.html"));
    }

    static rt::Value user(int32_t uid, const char* money) {
        return rt::Record::of({{"uid", uid}, {"nickname", "Ann"}, {"into_moneys", money}});
    }
};

// Sit-down (chair 3, uid 1001, type 2) creates nothing new and links once with type 2. The second
// sit-down and setShow(true) find process_exist set, so only the seat changes and the lobby is
// minimized again.
TEST_F(PexmorFishTest, SitDownStartsOnceWithItsRoomType) {
    auto window = make(false);
    EXPECT_EQ(window->unit_money, 10);
    window->onJsCallBack("onSelfSitDown", rt::Array::of({7, 3, 1001, 2}));
    EXPECT_EQ(window->myChairId, 3);
    EXPECT_EQ(window->myUid, 1001);
    EXPECT_EQ(window->room_type, 2);
    EXPECT_TRUE(minimized(Main::lobbyWindow));
    Main::lobbyWindow->set_minimized(false);
    window->onJsCallBack("onSelfSitDown", rt::Array::of({7, 4, 1002, 5}));
    window->setShow(true);
    EXPECT_EQ(window->myChairId, 4);
    EXPECT_TRUE(minimized(Main::lobbyWindow));
    EXPECT_EQ(plug.calls, (std::vector<std::string>{"plug_create(PexmorFishGameWindow)",
                                                    "plug_link(pex#1, pexfish.exe, 2)"}));
}

TEST_F(PexmorFishTest, SetShowStartsWithRoomTypeZeroAndTurnsTheMessageLoopOn) {
    auto window = make(false);
    window->setShow(true);
    EXPECT_EQ(plug.calls.back(), "plug_link(pex#1, pexfish.exe, 0)");
    EXPECT_EQ(pageCalls(window),
              (std::vector<std::string>{"setMsgLoop[true]", "getPlugRoomInfo[]"}));
}

// setShow starts the game, so the first two calls are the create and the link. t1, the room and
// user 1002 are queued until onPlugLink. The replay sends the user, then the room, then t1 with
// immediate true. After the link, t2 goes straight out with false because the window is not
// fixed-seat.
TEST_F(PexmorFishTest, HeldUsersGoFirstThenRoomsThenTextsAtOnce) {
    auto window = make(false);
    window->setShow(true);
    window->onJsCallBack("onSocket", rt::Array::of({"t1"}));
    window->onJsCallBack("RoomInfo", rt::Array::of({rt::Record::of({{"serverId", 4}})}));
    window->onJsCallBack("onUserEnter", rt::Array::of({user(1002, "30"), 6, 1}));
    window->onPlugLink(false);
    window->onJsCallBack("onSocket", rt::Array::of({"t2"}));
    const std::vector<std::string> tail(plug.calls.begin() + 2, plug.calls.end());
    const std::vector<std::string> expected = {
        "plug_setuser(pex#1, { userId : 1002, name : Ann, gameId : 1200, tableId : 6, chairId : "
        "1, status : 5, score : 30 })",
        "plug_setroom(pex#1, { serverId : 4 })",
        "plug_send(pex#1, t1, true)",
        "plug_send(pex#1, t2, false)",
    };
    EXPECT_EQ(tail, expected) << "after the link a window that is not fixed-seat batches";
}

// A fixed-seat window passes immediate true to every send made after the link.
TEST_F(PexmorFishTest, FixedSeatTextsGoAtOnce) {
    auto window = make(true);
    window->setShow(true);
    window->onPlugLink(true);
    window->sendData("now");
    EXPECT_EQ(plug.calls.back(), "plug_send(pex#1, now, true)");
}

// User 1002 is not the seated player 1001, so into_money stays 0. The own record's text "1500.5"
// becomes 1500.5.
TEST_F(PexmorFishTest, OwnUserSetsTheCarriedMoney) {
    auto window = make(false);
    window->onJsCallBack("onSelfSitDown", rt::Array::of({0, 1, 1001, 0}));
    window->onJsCallBack("onUserEnter", rt::Array::of({user(1002, "99"), 1, 2}));
    EXPECT_EQ(window->into_money, 0);
    window->onJsCallBack("onUserEnter", rt::Array::of({user(1001, "1500.5"), 1, 1}));
    EXPECT_DOUBLE_EQ(window->into_money, 1500.5);
}

// Game 7 posts no close, even after the tasks run. For game 1078 the close is posted and happens
// only in runTasks, once, with this window's handle.
TEST_F(PexmorFishTest, GameEndClosesOnlyGame1078AfterTheCallback) {
    auto window = make(false);
    window->setShow(true);
    window->onGameClose(0);
    EXPECT_FALSE(window->process_exist);
    runTasks(window);
    EXPECT_EQ(host.count("cef_window_close"), 0);
    EXPECT_EQ(pageCalls(window).back(), "onGameClose[]");

    auto closing = make(false, 1078);
    closing->setShow(true);
    closing->onGameClose(0);
    EXPECT_EQ(host.count("cef_window_close"), 0) << "not from inside the plug-in's callback";
    runTasks(closing);
    ASSERT_EQ(host.count("cef_window_close"), 1);
    EXPECT_EQ(host.calls("cef_window_close")[0].args[0], closing->_handle);
    EXPECT_FALSE(closing->isToDestroy) << "closed through onClose, not destroyed";
}

// With isQuit set, onGameClose returns before any page call.
TEST_F(PexmorFishTest, GameEndWhileQuittingTellsNobody) {
    auto window = make(false);
    cef::CefApp::isQuit = true;
    window->onGameClose(0);
    EXPECT_TRUE(pageCallArgs(window, "onGameClose").empty());
}

// The test expects onClose to answer false for a fixed-seat window and true for any other. The
// destroy frees the plug-in through plug_destroy, and freePlug's clearSeat resets the sit-down's
// uid 1001 and chair 1 to -1 and -2.
TEST_F(PexmorFishTest, CloseButtonAndDestroy) {
    EXPECT_FALSE(make(true)->onClose());
    auto window = make(false);
    EXPECT_TRUE(window->onClose());
    window->onJsCallBack("onSelfSitDown", rt::Array::of({0, 1, 1001, 0}));
    window->on_destroy();
    EXPECT_EQ(plug.calls.back(), "plug_destroy(pex#1)");
    EXPECT_EQ(window->myUid, -1);
    EXPECT_EQ(window->myChairId, -2);
    EXPECT_FALSE(window->process_exist);
}

// The first message is in the traced-only list and leaves nothing. The second is not, so this
// window, which is not fixed-seat, queues exactly one alert packet while the game has not linked.
TEST_F(PexmorFishTest, AlertsOfTheFiveAreOnlyTraced) {
    auto window = make(false);
    window->gameAlert("长时间未继续，已退出牌桌!");
    window->gameAlert("您的可用金额不足!");
    EXPECT_EQ(PexmorFishGameWindow::plugLibrary.msg_packet_arr->size(), 1);
    EXPECT_EQ(PexmorFishGameWindow::plugLibrary.msg_packet_arr->get(0),
              rt::Value(R"({"type":"game","tag":"alert","body":"您的可用金额不足!"})"));
}

}  // namespace
}  // namespace lobby
