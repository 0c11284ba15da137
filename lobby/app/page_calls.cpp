/*
 * Shared helpers for the windows' page bridges. They read page-call argument arrays without
 * failing on a null or short array, call a function in a window's main frame, find an open game
 * window by its three-number key, and answer the two calls the window bases share.
 */
#include "lobby/app/page_calls.h"

#include <utility>

#include "lobby/app/config.h"
#include "lobby/app/main.h"
#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/cef_browser.h"
#include "lobby/bindings/value_access.h"
#include "runtime/function.h"

namespace lobby {

rt::Value arg(const rt::Ref<rt::Array>& args, int index) {
    // A null array, a negative index or an index past the end gives a null value rather than an
    // error.
    if (!args || index < 0 || index >= args->size()) return {};
    return args->get(index);
}

int argCount(const rt::Ref<rt::Array>& args) {
    return args ? args->size() : 0;
}

rt::Ref<rt::Array> argsFrom(const rt::Ref<rt::Array>& args, int from) {
    rt::Ref<rt::Array> out = rt::make<rt::Array>();
    // A start at or past the count gives an empty array.
    for (int i = from; i < argCount(args); ++i) out->push(args->get(i));
    return out;
}

std::optional<std::string> textOf(const rt::Value& v) {
    return rt::Convert<std::optional<std::string>>::from(v);
}

rt::Ref<cef::CefFrame> mainFrameOf(const rt::Ref<cef::CefWindow>& window) {
    if (!window) return nullptr;
    rt::Ref<cef::CefBrowser> browser = window->get_cefBrowser();
    return browser ? browser->getMainFrame() : nullptr;
}

rt::Value callPageFunction(const rt::Ref<cef::CefWindow>& window, const std::string& function,
                           const rt::Value& args) {
    rt::Ref<cef::CefFrame> frame = mainFrameOf(window);
    return frame ? frame->invokeJsFunc(function, args) : rt::Value();
}

rt::Value invokeFrom(const rt::Ref<cef::CefWindow>& window, const std::string& function,
                     const rt::Ref<rt::Array>& args, int from) {
    // With five arguments and from 4, the page function gets a one-element array; with four
    // arguments it gets null rather than an empty array.
    return callPageFunction(window, function,
                            argCount(args) > from ? rt::Value(argsFrom(args, from)) : rt::Value());
}

// By the windows' by-name `check`, as Main::getGameWindow asks it: the game window class is
// not known here, below the game windows.
rt::Value gameWindowOf(const rt::Ref<rt::Array>& args, int first) {
    // Before start-up makes the games list, no window can match.
    if (!Main::gamesWindow) return {};
    const rt::Value key[] = {arg(args, first).toInt(), arg(args, first + 1).toInt(),
                             arg(args, first + 2).toInt()};
    for (const rt::Value& window : Main::gamesWindow->items()) {
        // The key goes to each window's "check" by name, and the first true answer in list order
        // wins.
        if (window.callMember("check", key).toBool()) return window;
    }
    return {};
}

rt::Value configVarCall(const rt::Ref<rt::Array>& args) {
    std::optional<std::string> value =
        Config::getConfigValue(rt::fromValue<std::string>(arg(args, 0)));
    // A missing configuration value is answered as null, not as empty text.
    if (!value) return {};
    return rt::toValue(cef::CefApp::ansi2Unicode(value));
}

rt::Value execGameJsCall(const rt::Ref<rt::Array>& args) {
    rt::Ref<cef::CefWindow> game = gameWindowOf(args, 1).as<cef::CefWindow>();
    if (!game) return {};
    return invokeFrom(game, rt::fromValue<std::string>(arg(args, 0)), args, 4);
}

rt::Value memberHandler(const rt::Ref<cef::CefWindow>& window, std::string name) {
    rt::WeakRef<cef::CefWindow> weak(window);
    return rt::Function::of(name, [weak, name](std::span<const rt::Value> args) -> rt::Value {
        rt::Ref<cef::CefWindow> target = weak.lock();
        if (!target) return {};
        // The call goes by name through the window, so a subclass's override is the one that runs.
        return target->call(name, args);
    });
}

}  // namespace lobby
