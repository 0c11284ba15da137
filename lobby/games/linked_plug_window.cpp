/*
 * Implements the window behaviour shared by plug-ins that link the game on every sit-down. The
 * page's "onSelfSitDown" call records the seat, links the game program and minimizes the lobby.
 * Game texts become page packets for "sendDataToServer", and a "ready" packet first asks for the
 * room record. The game's end tells the page and restores the lobby, unless the app is quitting.
 */
#include "lobby/games/linked_plug_window.h"

#include "lobby/bindings/cef/cef_app.h"
#include "lobby/games/game_page.h"
#include "lobby/games/plug_packets.h"
#include "runtime/trace.h"

namespace lobby {
rt::Value LinkedPlugWindow::onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) {
    // Every other page call goes to SeatedPlugWindow's handling; this one answers null.
    if (name != "onSelfSitDown") return SeatedPlugWindow::onJsCallBack(name, args);
    onSelfSitDown(arg(args, 0), arg(args, 1).toInt(), arg(args, 2).toInt());
    return {};
}

// Every sit-down links: the plug-in starts the game when none runs.
void LinkedPlugWindow::onSelfSitDown(rt::Value, int32_t chairId, int32_t uid) {
    takeSeat(chairId, uid);
    linkGame(gameProgram());
    minimizeLobby();
}

void LinkedPlugWindow::sendData(std::string text) {
    sendText(text);
}

void LinkedPlugWindow::onPlugLink(rt::Value) {
    RT_TRACE("plug link");
}

void LinkedPlugWindow::onPlugMsg(std::optional<std::string> text) {
    const rt::Value packet = games::pagePacketOf(text.value_or(""));
    if (packet.isNull()) return;
    // onGameReady runs before the packet is forwarded, so the room request goes out ahead of the
    // page's copy of the ready text.
    if (saysReady(packet)) onGameReady();
    games::callPage(*this, "sendDataToServer", {packet});
}

void LinkedPlugWindow::onGameReady() {
    sendRoomInfo();
}

void LinkedPlugWindow::onGameClose(rt::Value) {
    // While quitting, neither the page nor the lobby hears of the game's end.
    if (cef::CefApp::isQuit) return;
    games::callPage(*this, "onGameClose", {});
    restoreLobby();
}

void LinkedPlugWindow::destroyPlug() {
    freePlug();
}

void LinkedPlugWindow::gameAlert(std::optional<std::string> message) {
    alertLobby(message);
    if (games::isConnectionAlert(message)) reenterAppFolder();
}

// Deliberately empty: showing or hiding the window has no effect for these plug-ins.
void LinkedPlugWindow::setShow(bool) {}

}  // namespace lobby
