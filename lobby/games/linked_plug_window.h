#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lobby/games/seated_plug_window.h"

namespace lobby {

// What the windows of the two plug-ins that link on every sit-down (Sondrel's PlugGameWindow,
// RavoPlug's FishGameWindow) do alike: the sit-down links the game, user records and texts go to
// the plug-in as they come (nothing is held back), the game's "ready" text asks the page for the
// room record, and its end restores the lobby.
class LinkedPlugWindow : public SeatedPlugWindow {
public:
    void destroyPlug() override;
    virtual void onSelfSitDown(rt::Value a, int32_t chairId, int32_t uid);

    // The session's operations.
    void onGameClose(rt::Value code) override;
    void onPlugMsg(std::optional<std::string> text) override;
    void onPlugLink(rt::Value flag) override;
    void sendData(std::string text) override;

    // The page's sit-down call.
    rt::Value onJsCallBack(const std::string& name, rt::Ref<rt::Array> args) override;
    void gameAlert(std::optional<std::string> message) override;
    void setShow(bool flag) override;

    // Names what every linked window W has by name: the seat and gamePlug as fields, its
    // library's six primitives as statics, the session's operations and the five above.
    template <class W>
    static void addLinkedMembers(rt::ClassBuilder<W>& builder) {
        addFields(builder, {"buy_unit", "unit_money", "into_money", "sceneId", "cannonType",
                            "myUid", "myChairId", "gamePlug"});
        W::plugLibrary.addSharedStatics(builder);
        addOperations(builder);
        builder.methods(
            RT_NAMED(W, destroyPlug, onSelfSitDown, sendUserItem, onUserLeave, onUserEnter));
    }

protected:
    explicit LinkedPlugWindow(games::PlugLibrary& library)
        : SeatedPlugWindow(library, Held::Nothing) {}
    // What the game's "ready" text sets off before the text reaches the page: the room record.
    virtual void onGameReady();
};

}  // namespace lobby
