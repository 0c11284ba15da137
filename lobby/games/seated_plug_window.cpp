/*
 * Routes a seated plug-in window's page calls and lifecycle. onJsCallBack answers the names in a
 * fixed table of user, room and socket calls and passes any other name to GameWindow. openWindow
 * reads the window mode from gameInfo only after GameWindow::construct has run, and then opens the
 * session with this window as the object the plug-in calls back. On destroy the plug-in is freed
 * before GameWindow's own teardown runs.
 */
#include "lobby/games/seated_plug_window.h"

#include "lobby/games/game_page.h"
#include "lobby/games/plug_packets.h"
#include "lobby/games/plug_page_calls.h"

namespace lobby {
namespace {

// The user, room and socket calls, in the order they are looked up; names not here go to
// GameWindow.
constexpr PageCall<SeatedPlugWindow> kCalls[] = {
    {"onUserEnter", games::userEnterCall<SeatedPlugWindow>},
    {"onUserLeave", games::userLeaveCall<SeatedPlugWindow>},
    {"RoomInfo", games::roomInfoCall<SeatedPlugWindow>},
    {"onSocket", games::socketCall<SeatedPlugWindow>},
};

}  // namespace

void SeatedPlugWindow::openWindow(rt::Value info, rt::Value room, bool fixSeat, rt::Value page) {
    GameWindow::construct(info, room, fixSeat, page);
    windowMode = games::intField(gameInfo, "wmode");
    openSession(gameRoom, rt::Value(rt::Ref<SeatedPlugWindow>(this)));
}

rt::Value SeatedPlugWindow::onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) {
    // The table is searched first, so a name in it is never seen by GameWindow.
    if (const PageCall<SeatedPlugWindow>* call = findPageCall<SeatedPlugWindow>(kCalls, name)) {
        return call->answer(*this, args);
    }
    return GameWindow::onJsCallBack(name, args);
}

void SeatedPlugWindow::sendUserItem(rt::Value userId, rt::Value name, rt::Value gameId,
                                    rt::Value tableId, rt::Value chairId, rt::Value status,
                                    rt::Value score) {
    sendUser(games::userInfoRecord(userId, name, gameId, tableId, chairId, status, score));
}

void SeatedPlugWindow::sendRoomInfo() {
    // Without a plug-in the page is not asked, so no room record is sent.
    if (hasPlug()) games::callPage(*this, "getPlugRoomInfo", {});
}

void SeatedPlugWindow::onDestroy() {
    destroyPlug();
    GameWindow::onDestroy();
}

bool SeatedPlugWindow::onClose() {
    // A fixed seat answers false, which refuses the close.
    return !isFixSeat;
}

void SeatedPlugWindow::hotkeyShow(bool) {}

void SeatedPlugWindow::onMessage(rt::Value) {}

}  // namespace lobby
