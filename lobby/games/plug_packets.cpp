/*
 * Converts between the game's JSON texts and the page's packets, and builds the user and alert
 * records the plug-in reads. It classifies alert messages against two fixed lists. It also defers
 * a step until the current callback returns. The windows call these helpers from their plug-in
 * callbacks and page calls.
 */
#include "lobby/games/plug_packets.h"

#include <array>

#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/task.h"
#include "lobby/games/game_page.h"
#include "runtime/convert.h"
#include "runtime/create.h"
#include "runtime/json.h"
#include "runtime/record.h"
#include "runtime/trace.h"

namespace lobby::games {

namespace {

// Matching in among is exact on the whole string, so any difference in punctuation or spacing is
// not a match. Three of these five are also in kConnection.
constexpr std::array<std::string_view, 5> kTracedOnly = {
    "服务器连接错误,是否重新连接?", "连接超时，是否重新连接?",   "连接已断开,是否重新连接!",
    "系统异常,连接断开,是否重连?",  "长时间未继续，已退出牌桌!",
};

constexpr std::array<std::string_view, 8> kConnection = {
    "服务器连接错误,是否重新连接?",
    "房间已关闭！",
    "连接已断开,是否重新连接!",
    "系统异常,连接断开,是否重连?",
    "您的账号从其他地方登录!",
    "进入房间超时，是否重新连接?",
    "您的账户余额不足!",
    "您的可用金额不足!",
};

// Linear scan over the list; an absent message never matches.
template <size_t N>
bool among(const std::array<std::string_view, N>& list, const std::optional<std::string>& text) {
    if (!text) return false;
    for (std::string_view item : list) {
        if (*text == item) return true;
    }
    return false;
}

}  // namespace

rt::Value pagePacketOf(std::string_view text) {
    rt::Value parsed;
    try {
        parsed = rt::Json::parse(text);
    } catch (const rt::JsonError& e) {
        RT_TRACE(std::string("game text is not JSON, dropped: ") + e.what());
        return {};
    }
    // A valid JSON array, number or string is dropped just like invalid text.
    if (parsed.type() != rt::ValueType::Record) {
        RT_TRACE("game text is not a JSON object, dropped: " + std::string(text));
        return {};
    }
    // Only type, tag and body are kept; any other keys of the game's object are dropped.
    return rt::Record::of(
        {{"type", parsed.get("type")}, {"tag", parsed.get("tag")}, {"body", parsed.get("body")}});
}

void relayGameText(cef::CefWindow& window, const std::optional<std::string>& text, const char* file,
                   int line) {
    // A null text is traced as "null", then parsed as empty text, which yields no object, so
    // nothing reaches the page.
    rt::trace(file, line, rt::Value("SendMsg----->:" + text.value_or("null")));
    const rt::Value packet = pagePacketOf(text.value_or(""));
    if (!packet.isNull()) callPage(window, "sendDataToServer", {packet});
}

std::string alertPacketText(const std::optional<std::string>& message) {
    // An absent message gives a null body.
    return rt::Json::stringify(
        rt::Record::of({{"type", "game"},
                        {"tag", "alert"},
                        {"body", message ? rt::Value(*message) : rt::Value()}}));
}

rt::Value userInfoRecord(rt::Value userId, rt::Value name, rt::Value gameId, rt::Value tableId,
                         rt::Value chairId, rt::Value status, rt::Value score) {
    // Ids are converted with toInt. A null name or score becomes empty text and any other value
    // its string form, so the score "30" stays text.
    return rt::Record::of(
        {{"userId", userId.toInt()},
         {"name", name.isNull() ? rt::Value("") : rt::Value(name.toString())},
         {"gameId", gameId.toInt()},
         {"tableId", tableId.toInt()},
         {"chairId", chairId.toInt()},
         {"status", status.toInt()},
         {"score", score.isNull() ? rt::Value("") : rt::Value(score.toString())}});
}

bool isTracedOnlyAlert(const std::optional<std::string>& message) {
    return among(kTracedOnly, message);
}

bool isConnectionAlert(const std::optional<std::string>& message) {
    return among(kConnection, message);
}

void afterCallback(cef::CefWindow& window, std::function<void(cef::CefWindow&)> step) {
    // A weak reference: the task neither keeps the window alive nor runs the step once it is gone.
    rt::WeakRef<cef::CefWindow> weak{rt::Ref<cef::CefWindow>(&window)};
    auto run = rt::functionOf("afterCallback", [weak, step](rt::Value) {
        if (rt::Ref<cef::CefWindow> target = weak.lock()) step(*target);
    });
    // Posted with a zero delay, the task runs after the current call has returned rather than
    // inside it.
    window.runTask(rt::create<cef::Task>(rt::Value(run), rt::Value()), 0);
}

std::string ansiText(const std::optional<std::string>& message) {
    // Whenever unicode2Ansi gives no text, the trace reads "null".
    return cef::CefApp::unicode2Ansi(message).value_or("null");
}

}  // namespace lobby::games
