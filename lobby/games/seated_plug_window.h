#pragma once

#include "lobby/games/game_window.h"
#include "lobby/games/plug_session.h"

namespace lobby {

// What the plug-in windows that seat the player (the linked windows and the fishing window of
// window mode 1) do alike: the page's user, room and socket calls, the construction with the game's
// window mode and the session, user records for the game, the page asked for the room record, a
// close refused while the seat is fixed, the plug-in freed on destroy, and no answer to the hot key
// or to lobby messages.
class SeatedPlugWindow : public GameWindow, public games::PlugSession {
public:
    // Frees the window's plug-in instance.
    virtual void destroyPlug() = 0;
    virtual void onUserLeave(rt::Value userId, rt::Value tableId, rt::Value chairId) = 0;
    virtual void onUserEnter(rt::Value user, rt::Value tableId, rt::Value chairId) = 0;
    virtual void sendUserItem(rt::Value userId, rt::Value name, rt::Value gameId, rt::Value tableId,
                              rt::Value chairId, rt::Value status, rt::Value score);

    void sendRoomInfo() override;
    // The page's user, room and socket calls.
    rt::Value onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) override;
    void onDestroy() override;
    bool onClose() override;
    void hotkeyShow(bool flag) override;
    void onMessage(rt::Value data) override;

protected:
    SeatedPlugWindow(games::PlugLibrary& library, Held held) : PlugSession(library, held) {}

    // The window's construction steps with its page: the game's window mode, and the session
    // with this window as the object the plug-in calls back.
    void openWindow(rt::Value info, rt::Value room, bool fixSeat, rt::Value page);
};

}  // namespace lobby
