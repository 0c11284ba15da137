#pragma once

#include "lobby/app/page_calls.h"
#include "runtime/array.h"
#include "runtime/value.h"

// The page calls the plug-in windows answer alike, as entries of their page-call tables.
namespace lobby::games {

// "RoomInfo": the room record goes to the game (held until it links, where the class holds).
template <class Window>
rt::Value roomInfoCall(Window& window, const rt::Ref<rt::Array>& args) {
    window.sendRoom(arg(args, 0));
    return {};
}

// "onSocket": a text from the game server goes to the game.
template <class Window>
rt::Value socketCall(Window& window, const rt::Ref<rt::Array>& args) {
    window.sendData(arg(args, 0).toString());
    return {};
}

// "onUserEnter": (user, table, chair).
template <class Window>
rt::Value userEnterCall(Window& window, const rt::Ref<rt::Array>& args) {
    window.onUserEnter(arg(args, 0), arg(args, 1), arg(args, 2));
    return {};
}

// "onUserLeave": (user id, table, chair).
template <class Window>
rt::Value userLeaveCall(Window& window, const rt::Ref<rt::Array>& args) {
    window.onUserLeave(arg(args, 0), arg(args, 1), arg(args, 2));
    return {};
}

}  // namespace lobby::games
