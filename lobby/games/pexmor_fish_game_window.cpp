/*
 * Runs a Pexmor fishing game for one window. The game is started once, by the first sit-down or by
 * setShow(true), whichever comes first while a handle exists and no game runs. Until the plug-in
 * reports the link, users, rooms and texts wait in the class's static queues; then they are
 * replayed. The game's end clears process_exist, tells the page and restores the lobby. For one
 * game id it also closes the window after the plug-in's callback returns.
 */
#include "lobby/games/pexmor_fish_game_window.h"

#include "lobby/bindings/cef/cef_app.h"
#include "lobby/games/game_page.h"
#include "lobby/games/plug_packets.h"
#include "runtime/class_builder.h"
#include "runtime/trace.h"

namespace lobby {

namespace {

// The game whose window closes itself when its game ends.
constexpr int32_t kSelfClosingGameId = 1078;
}  // namespace

void PexmorFishGameWindow::initStatics() {
    plugLibrary.bindPexmorPlug();
}

void PexmorFishGameWindow::construct(rt::Value info, rt::Value room, bool fixSeat, rt::Value page) {
    RT_TRACE("PexmorFishGameWindow");
    openWindow(info, room, fixSeat, page);
}

rt::Value PexmorFishGameWindow::onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) {
    // Unlike the linked windows' call, this sit-down carries a fourth argument, the room type.
    if (name != "onSelfSitDown") return SeatedPlugWindow::onJsCallBack(name, args);
    onSelfSitDown(arg(args, 0), arg(args, 1).toInt(), arg(args, 2).toInt(), arg(args, 3).toInt());
    return {};
}

void PexmorFishGameWindow::onSelfSitDown(rt::Value, int32_t chairId, int32_t uid,
                                         int32_t roomType) {
    takeSeat(chairId, uid);
    // room_type is stored even when no start follows, but only the first start's value reaches the
    // game's command line.
    room_type = roomType;
    // canStart is false once process_exist is set, so a second sit-down only moves the seat. In
    // the test, chair 3 with type 2 starts the game; chair 4 with type 5 does not link again.
    if (canStart()) {
        startGame(gameProgram(), room_type);
        sendRoomInfo();
    }
    minimizeLobby();
}

// Replaces the base's setShow: the native window is neither shown nor hidden and pervVisible
// stays; setShow(true) starts the game (room type 0 before any sit-down) and turns the page's
// message loop on.
void PexmorFishGameWindow::setShow(bool flag) {
    RT_TRACE(flag ? "setShow:true" : "setShow:false");
    // setShow(false), or setShow(true) after the game has started, does nothing at all.
    if (!flag || !canStart()) return;
    startGame(gameProgram(), room_type);
    // The message loop is turned on only on this road, not on the sit-down road.
    games::callPage(*this, "setMsgLoop", {true});
    sendRoomInfo();
}

void PexmorFishGameWindow::onUserLeave(rt::Value, rt::Value, rt::Value) {}

void PexmorFishGameWindow::onUserEnter(rt::Value user, rt::Value tableId, rt::Value chairId) {
    // The record's status is always 5, and its game id is the room's room_id. takeOwnMoney then
    // changes into_money only when the entering user is the seated player.
    sendUserItem(games::fieldOf(user, "uid").toInt(), games::fieldOf(user, "nickname"),
                 games::intField(gameRoom, "room_id"), tableId, chairId, 5,
                 games::fieldOf(user, "into_moneys"));
    takeOwnMoney(user);
}

// A fixed-seat window's texts go at once, any other window's through the plug-in's batch.
void PexmorFishGameWindow::sendData(std::string text) {
    sendText(text, isFixSeat);
}

void PexmorFishGameWindow::ClearPacket() {
    clearHeld();
}

void PexmorFishGameWindow::SendPacket() {
    replayHeld();
}

void PexmorFishGameWindow::onPlugLink(rt::Value) {
    linkReported();
}

void PexmorFishGameWindow::onPlugMsg(std::optional<std::string> text) {
    games::relayGameText(*this, text);
}

void PexmorFishGameWindow::onGameClose(rt::Value) {
    RT_TRACE("onGameClose");
    // process_exist is cleared before the quit check, so canStart is true again even when the rest
    // is skipped.
    process_exist = false;
    if (cef::CefApp::isQuit) return;
    games::callPage(*this, "onGameClose", {});
    restoreLobby();
    // The close is deferred through afterCallback because this runs inside the plug-in's callback;
    // the window closes only when the posted task runs.
    if (games::intField(gameInfo, "id") == kSelfClosingGameId) {
        games::afterCallback(*this, [](cef::CefWindow& window) { window.close(); });
    }
}

// Unlike the match window's, the destroy also forgets that the game had linked.
void PexmorFishGameWindow::destroyPlug() {
    // Without a handle nothing changes, process_ready included. With one, process_ready is cleared
    // here because freePlug leaves it as it was.
    if (!hasPlug()) return;
    process_ready = false;
    freePlug();
}

void PexmorFishGameWindow::closeExeGame() {
    if (hasPlug()) plugLibrary.plug_closegame(gamePlug);
}

void PexmorFishGameWindow::gameAlert(std::optional<std::string> message) {
    RT_TRACE(games::ansiText(message));
    // Traced-only alerts stop here, before the folder is re-entered.
    if (games::isTracedOnlyAlert(message)) return;
    if (isFixSeat) {
        alertLobby(message);
    } else {
        // This goes through sendData with immediate false, so before the link the alert packet is
        // queued like any other text.
        sendData(games::alertPacketText(message));
    }
    // Every alert past the traced-only check re-enters the lobby's folder when a handle exists,
    // whichever of the two branches ran.
    reenterAppFolder();
}

const rt::ClassInfo& PexmorFishGameWindow::staticClassInfo() {
    using W = PexmorFishGameWindow;
    // Compared with the linked windows, the by-name fields add process_exist, process_ready and
    // room_type. The statics add plug_closegame and the three queues, and ClearPacket and
    // SendPacket are exposed.
    return describeSubclass<W>("PexmorFishGameWindow", [](rt::ClassBuilder<W>& builder) {
        addFields(builder,
                  {"process_exist", "process_ready", "buy_unit", "unit_money", "into_money",
                   "sceneId", "cannonType", "room_type", "myUid", "myChairId", "gamePlug"});
        plugLibrary.addPexmorStatics(builder);
        addOperations(builder);
        builder.methods(RT_NAMED(W, destroyPlug, ClearPacket, SendPacket, onSelfSitDown,
                                 onUserLeave, sendUserItem, onUserEnter));
    });
}

RT_REGISTER_CLASS(PexmorFishGameWindow);

}  // namespace lobby
