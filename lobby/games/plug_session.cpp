/*
 * Binds each plug-in library's primitives and drives one window's plug-in instance. openSession
 * creates the handle, startGame or linkGame starts the game, and the link report makes gameLinked
 * replay what was held. freePlug ends the instance. The send helpers choose per item between the
 * plug-in and the class's static queues, based on the session's Held mode and process_ready. The
 * queues are shared by every window of a class.
 */
#include "lobby/games/plug_session.h"

#include <utility>
#include <vector>

#include "lobby/bindings/primitive_binder.h"
#include "lobby/games/game_page.h"
#include "runtime/exception.h"
#include "runtime/trace.h"

namespace lobby::games {

void PlugLibrary::bindPexmorPlug() {
    // Each call replaces the queues with empty ones. Sessions whose Held mode is not Nothing
    // dereference them, so this must run before such windows send anything.
    msg_packet_arr = rt::make<rt::Array>();
    msg_user_arr = rt::make<rt::Array>();
    msg_room_arr = rt::make<rt::Array>();
    // Here plug_link takes (handle, program, room type) and plug_send takes (handle, text,
    // immediate).
    bindSix("PexmorPlug", 3);
    plug_closegame = bindings::bindPrimitive("PexmorPlug", "plug_closegame", 1);
}

void PlugLibrary::bindShared(const std::string& library) {
    bindSix(library, 2);
}

void PlugLibrary::bindSix(const std::string& library, int linkAndSendArgs) {
    plug_create = bindings::bindPrimitive(library, "plug_create", 1);
    plug_link = bindings::bindPrimitive(library, "plug_link", linkAndSendArgs);
    plug_destroy = bindings::bindPrimitive(library, "plug_destroy", 1);
    plug_send = bindings::bindPrimitive(library, "plug_send", linkAndSendArgs);
    plug_setuser = bindings::bindPrimitive(library, "plug_setuser", 2);
    plug_setroom = bindings::bindPrimitive(library, "plug_setroom", 2);
}

// Each name maps to a member pointer of one of the variant's four types, which addFields visits.
PlugSession::Field PlugSession::fieldNamed(std::string_view name) {
    if (name == "gamePlug") return &PlugSession::gamePlug;
    if (name == "process_exist") return &PlugSession::process_exist;
    if (name == "process_ready") return &PlugSession::process_ready;
    if (name == "buy_unit") return &PlugSession::buy_unit;
    if (name == "unit_money") return &PlugSession::unit_money;
    if (name == "into_money") return &PlugSession::into_money;
    if (name == "sceneId") return &PlugSession::sceneId;
    if (name == "cannonType") return &PlugSession::cannonType;
    if (name == "room_type") return &PlugSession::room_type;
    if (name == "myUid") return &PlugSession::myUid;
    if (name == "myChairId") return &PlugSession::myChairId;
    throw rt::Exception("a plug-in session has no field " + std::string(name));
}

void PlugSession::openSession(const rt::Value& gameRoom, const rt::Value& handler) {
    buy_unit = 0;
    // unit_money comes from the room's "unit_money" field; buy_unit is reset to 0.
    unit_money = intField(gameRoom, "unit_money");
    clearSeat();
    // The folder is entered before the instance is created, so the game programs are found from
    // it.
    enterAppFolder();
    createPlug(handler);
}

void PlugSession::createPlug(const rt::Value& handler) {
    gamePlug = library_.plug_create(handler);
    if (!hasPlug()) RT_TRACE("plug create error!");
}

void PlugSession::freePlug() {
    if (!hasPlug()) return;
    const rt::Value plug = std::exchange(gamePlug, rt::Value());
    process_exist = false;
    clearSeat();
    library_.plug_destroy(plug);
}

void PlugSession::takeSeat(int32_t chairId, int32_t uid) {
    myChairId = chairId;
    myUid = uid;
}

void PlugSession::clearSeat() {
    into_money = 0;
    sceneId = 0;
    cannonType = 0;
    myUid = -1;
    // The unseated values -1 and -2, which the destroy test checks.
    myChairId = -2;
}

bool PlugSession::takeOwnMoney(const rt::Value& user) {
    if (fieldOf(user, "uid").toInt() != myUid) return false;
    // numberOf turns the money text into a double, for example "1500.5" into 1500.5.
    into_money = numberOf(fieldOf(user, "into_moneys"));
    return true;
}

void PlugSession::reenterAppFolder() const {
    if (hasPlug()) enterAppFolder();
}

void PlugSession::startGame(const std::string& program, const rt::Value& roomType) {
    // Old queue items are dropped before the link. process_ready is cleared after it, so
    // everything until onPlugLink is queued afresh. process_exist then blocks further starts
    // through canStart. There is no handle check here; callers check canStart first.
    clearHeld();
    library_.plug_link(gamePlug, program, roomType);
    process_ready = false;
    process_exist = true;
}

void PlugSession::linkGame(const std::string& program) {
    // No state changes, so every call links again; without a handle nothing happens.
    if (hasPlug()) library_.plug_link(gamePlug, program);
}

void PlugSession::linkReported(const char* file, int line) {
    rt::trace(file, line, rt::Value("plug link"));
    gameLinked();
}

void PlugSession::gameLinked() {
    // process_ready is set before the replay, so anything sent while it runs goes straight to the
    // plug-in instead of into the queues being replayed.
    process_ready = true;
    replayHeld();
    clearHeld();
}

void PlugSession::sendText(const std::string& text) {
    if (hasPlug()) library_.plug_send(gamePlug, text);
}

void PlugSession::sendText(const std::string& text, bool immediate) {
    if (!hasPlug()) return;
    if (holdingRoomsAndTexts()) {
        // The immediate flag is not kept: replayHeld sends every held text with true.
        library_.msg_packet_arr->push(text);
    } else {
        library_.plug_send(gamePlug, text, immediate);
    }
}

void PlugSession::sendUser(const rt::Value& user) {
    if (!hasPlug()) return;
    if (holdingUsers()) {
        library_.msg_user_arr->push(user);
    } else {
        library_.plug_setuser(gamePlug, user);
    }
}

void PlugSession::sendRoom(const rt::Value& room) {
    // Unlike texts and users, a room is queued even without a handle.
    if (holdingRoomsAndTexts()) {
        library_.msg_room_arr->push(room);
    } else if (hasPlug()) {
        library_.plug_setroom(gamePlug, room);
    }
}

void PlugSession::clearHeld() {
    if (held_ == Held::Nothing) return;
    // In RoomsAndTexts mode the user queue is left untouched.
    if (held_ == Held::UsersRoomsAndTexts) library_.msg_user_arr->items().clear();
    library_.msg_room_arr->items().clear();
    library_.msg_packet_arr->items().clear();
}

void PlugSession::replayHeld() {
    // Without a handle nothing is replayed, but gameLinked still empties the queues afterwards.
    if (!hasPlug() || held_ == Held::Nothing) return;
    // Copies: a call into the plug-in may lead back into the window and to the queues.
    if (held_ == Held::UsersRoomsAndTexts) {
        const std::vector<rt::Value> users = library_.msg_user_arr->items();
        for (const rt::Value& user : users) library_.plug_setuser(gamePlug, user);
    }
    const std::vector<rt::Value> rooms = library_.msg_room_arr->items();
    for (const rt::Value& room : rooms) library_.plug_setroom(gamePlug, room);
    const std::vector<rt::Value> texts = library_.msg_packet_arr->items();
    for (const rt::Value& text : texts) library_.plug_send(gamePlug, text, true);
}

bool PlugSession::saysReady(const rt::Value& packet) {
    const rt::Value tag = fieldOf(packet, "tag");
    // An absent or non-text tag is never "ready".
    return tag.isString() && tag.str() == "ready";
}

}  // namespace lobby::games
