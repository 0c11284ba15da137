#pragma once

#include <optional>
#include <string>

#include "lobby/games/seated_plug_window.h"

namespace lobby {

// The window of window mode 1, a fishing game run as a native process through PexmorPlug. The
// game starts when the page reports the player's sit-down (or on setShow(true)); users, rooms
// and texts for the game wait in the class's queues until it links. By name, the session gives
// the window process_exist, process_ready, the seat (buy_unit to myChairId) and gamePlug.
class PexmorFishGameWindow : public SeatedPlugWindow {
    RT_CLASS(PexmorFishGameWindow)
public:
    static inline games::PlugLibrary plugLibrary;

    // Makes the queues and binds the primitives from "PexmorPlug".
    static void initStatics();

    PexmorFishGameWindow() : SeatedPlugWindow(plugLibrary, Held::UsersRoomsAndTexts) {}

    void construct(rt::Value gameInfo, rt::Value gameRoom, bool isFixSeat, rt::Value page);

    void destroyPlug() override;
    virtual void ClearPacket();
    virtual void SendPacket();
    virtual void onSelfSitDown(rt::Value a, int32_t chairId, int32_t uid, int32_t roomType);
    void onUserLeave(rt::Value userId, rt::Value tableId, rt::Value chairId) override;
    void onUserEnter(rt::Value user, rt::Value tableId, rt::Value chairId) override;

    // The session's operations.
    void onGameClose(rt::Value code) override;
    void onPlugMsg(std::optional<std::string> text) override;
    void onPlugLink(rt::Value flag) override;
    void sendData(std::string text) override;

    // The page's sit-down call, with the room type.
    rt::Value onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) override;
    void closeExeGame() override;
    void gameAlert(std::optional<std::string> message) override;
    void setShow(bool flag) override;
};

}  // namespace lobby
