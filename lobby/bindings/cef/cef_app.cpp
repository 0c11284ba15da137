/*
 * Binds the program's application class to the browser host's "cefhx" primitives. Every member is
 * static. main runs the host's loop once and keeps the host's answer as the exit code, and quit
 * ends that loop once. The remaining methods pass their arguments through to one primitive each
 * and convert its answer. The class info built here exposes the statics and the primitives by
 * name, so the program and the host both reach the same C++ statics.
 */
#include "lobby/bindings/cef/cef_app.h"

#include "lobby/bindings/cef/cef_settings.h"
#include "lobby/bindings/cef/cef_window.h"
#include "lobby/bindings/primitive_binder.h"
#include "lobby/bindings/value_access.h"
#include "runtime/class_builder.h"
#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/strings.h"
#include "runtime/url_codec.h"

namespace cef {
namespace {

using BoundClass = CefApp;

// One slot per primitive in the app list. bindAll fills the slots, and addPrimitiveStatics exposes
// them as replaceable statics; the test shows that replacing cef_app_quit by name changes what
// quit calls.
const bindings::PrimitiveSlot kPrimitives[] = {CEFHX_APP_PRIMITIVES(BINDINGS_PRIMITIVE_SLOT)};

// A null window gives the host a null handle instead of dereferencing it, so getHwndStr still asks
// the host.
rt::Value handleOf(const rt::Ref<CefWindow>& window) {
    return window ? window->_handle : rt::Value();
}

// URL-encodes a path but keeps the drive colon, the separators "/" and the parentheses of
// folder names such as "Program Files (x86)".
std::string encodeFilterPath(const std::string& path) {
    // For example, "C:\\Program Files (x86)\\res dir" becomes
    // "C:%5CProgram%20Files%20(x86)%5Cres%20dir". Backslashes and spaces stay encoded, while ":",
    // "/", "(" and ")" are restored.
    std::string out = rt::urlEncode(path);
    out = rt::replaceAll(out, "%3A", ":");
    out = rt::replaceAll(out, "%2F", "/");
    out = rt::replaceAll(out, "%28", "(");
    return rt::replaceAll(out, "%29", ")");
}

}  // namespace

void CefApp::initStatics() {
    isQuit = false;
    onQuit = nullptr;
    sIsInit = false;
    // A fresh, empty window list, so on_create always has a list to push into.
    naviteWindows = rt::make<rt::Array>();
    filterResourcePaths = nullptr;
    exitCode_ = 0;
    // A loader failure raised while binding propagates out of here and ends the class
    // initialisation.
    bindings::bindAll("cefhx", kPrimitives);
}

void CefApp::main(rt::Value onInit, rt::Ref<CefSettings> settings) {
    // The check comes before any host call, so a second call leaves the host untouched.
    if (sIsInit) {
        throw rt::Exception(
            "cef.App.main called multiple times. This function is automatically called by the "
            "project code.");
    }
    sIsInit = true;
    // Windows from any earlier state are dropped before the loop starts.
    naviteWindows = rt::make<rt::Array>();
    // Gives the host the class itself, so it can call static members such as quit by name.
    cef_app_setglobalapp(rt::Value::ofClass(staticClassInfo()));
    rt::Ref<rt::Function> ready =
        rt::Function::of("cef.CefApp.ready", [onInit](std::span<const rt::Value>) {
            // A null onInit is skipped, and the host still gets a callable ready function.
            if (!onInit.isNull()) onInit.call({});
            return rt::Value();
        });
    // A null answer from the host reads as 0.
    exitCode_ = cef_app_main(ready, settings).toInt();
}

void CefApp::quit() {
    // exchange sets the flag and tests it in one step, so only the first caller on any thread goes
    // further.
    if (isQuit.exchange(true)) return;
    // onQuit runs before the loop is told to end.
    if (!onQuit.isNull()) onQuit.call({});
    cef_app_quit();
}

int32_t CefApp::getSystemMetrics(int32_t index) {
    // This wrapper and the ones below read a null host answer as 0, false or nullopt.
    return cef_getsystemmetrics(index).toInt();
}

std::optional<std::string> CefApp::unicode2Ansi(std::optional<std::string> s) {
    return rt::fromValue<std::optional<std::string>>(cef_unicode2ansi(s));
}

std::optional<std::string> CefApp::ansi2Unicode(std::optional<std::string> s) {
    return rt::fromValue<std::optional<std::string>>(cef_ansi2unicode(s));
}

bool CefApp::registeAppInstance(std::optional<std::string> name) {
    return cef_app_registeinstance(name).toBool();
}

bool CefApp::closeProcess(std::optional<std::string> name) {
    return cef_app_closeprocess(name).toBool();
}

bool CefApp::closeProcessById(int32_t id) {
    return cef_app_closeprocessbyid(id).toBool();
}

int32_t CefApp::registerHotKey(rt::Ref<CefWindow> window, std::optional<std::string> name,
                               int32_t a, int32_t b) {
    // Neither guard asks the host, and the caller gets -1.
    if (!window || !name) return -1;
    return cef_app_registerhotkey(window->_handle, name, a, b).toInt();
}

bool CefApp::unRegisterHotKey(rt::Ref<CefWindow> window, std::optional<std::string> name) {
    // Only the window is checked here; a missing name still reaches the host.
    if (!window) return false;
    return cef_app_unregisterhotkey(window->_handle, name).toBool();
}

void CefApp::sendMessage(rt::Value target, std::optional<std::string> message, int32_t value) {
    cef_app_sendmessage(target, message, value);
}

std::optional<std::string> CefApp::getHwndStr(rt::Ref<CefWindow> window) {
    return rt::fromValue<std::optional<std::string>>(cef_app_gethwndstr(handleOf(window)));
}

bool CefApp::isCurrentThreadOn(int32_t threadId) {
    return cef_app_currentlyon(threadId).toBool();
}

void CefApp::setOSModalLoop(bool on) {
    cef_setosmodalloop(on);
}

void CefApp::setFilterResourcePath(rt::Ref<rt::Array> paths) {
    // A null or empty list returns before anything changes: the stored list and the host keep the
    // previous paths.
    if (!paths || paths->size() == 0) return;
    rt::Ref<rt::Array> encoded = rt::make<rt::Array>();
    for (const rt::Value& entry : paths->items()) {
        if (entry.isNull()) continue;
        std::string path = rt::fromValue<std::string>(entry);
        // Null and empty entries are dropped. If every entry is dropped, an empty array is still
        // stored and sent.
        if (path.empty()) continue;
        encoded->push(encodeFilterPath(path));
    }
    filterResourcePaths = encoded;
    cef_app_setfilterpath(encoded);
}

const rt::ClassInfo& CefApp::staticClassInfo() {
    // Built on first use and shared afterwards. Static fields are registered by address, so reads
    // and writes by name go to the C++ statics.
    static const rt::ClassInfo& info = []() -> const rt::ClassInfo& {
        rt::ClassBuilder<CefApp> builder("cef.CefApp");
        builder.staticField("isQuit", &isQuit)
            .staticField("onQuit", &onQuit)
            .staticField("sIsInit", &sIsInit)
            .staticField("naviteWindows", &naviteWindows)
            .staticField("filterResourcePaths", &filterResourcePaths);
        bindings::addPrimitiveStatics(builder, kPrimitives);
        return builder
            .staticMethods(RT_NAMED(CefApp, main, quit, getSystemMetrics, unicode2Ansi,
                                    ansi2Unicode, registeAppInstance, closeProcess,
                                    closeProcessById, registerHotKey, unRegisterHotKey, sendMessage,
                                    getHwndStr, isCurrentThreadOn, setOSModalLoop,
                                    setFilterResourcePath))
            .build();
    }();
    return info;
}

RT_REGISTER_CLASS(CefApp);

}  // namespace cef
