/*
 * Plays a parsed tour step by step on the host's message loop. start puts the player under a
 * shared_ptr, and load opens the log, makes a private loop window for timers, reads and parses the
 * tour file, then begins step 0. Each non-pause step is tried at once and again on every poll
 * tick: attempt finds the named window and sends one page command through sendForStep. The reply
 * handlers then finish the step, keep an error for a later retry, or fail the tour. A step whose
 * deadline passes fails the tour, and stop ends a running tour from outside.
 */
#include "platform/cefhx/tour_player.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cefhx/base64.h"
#include "platform/cefhx/browser_host.h"
#include "platform/cefhx/host_dialogs.h"
#include "platform/cefhx/json_fields.h"
#include "platform/cefhx/window_messages.h"
#include "runtime/file.h"

namespace cefhx {
namespace {

namespace fs = std::filesystem;

// Timer ids on timerWindow_: the tick timer repeats every kPollMs while a step is retried, and
// windowProc kills the pause timer the first time it fires.
constexpr uintptr_t kTickTimer = 1;
constexpr uintptr_t kPauseTimer = 2;

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A text as a JavaScript string literal.
std::string jsString(const std::string& text) {
    return toJsonText(Json::Value(text));
}

// Finds the element or answers false; a selector the page cannot read answers its error text.
std::string elementScript(const std::string& selector, const std::string& action) {
    // If querySelector rejects the selector, the result is a string, and onEvaluated fails a click
    // or fill step at once with it; a false result is only retried until the deadline.
    return "(() => { let e; try { e = document.querySelector(" + jsString(selector) +
           "); } catch (x) { return 'bad selector: ' + x.message; } if (!e) return false; " +
           action + " return true; })()";
}

// Clicks the menu item or box button labelled `choice` (a menu item also by its id), or
// answers false while there is none.
std::string choiceScript(const std::string& choice) {
    // Matching is by exact textContent, so blanks around a label must match too; the first match
    // in document order is clicked.
    return "(() => { const want = " + jsString(choice) +
           "; const e = Array.from(document.querySelectorAll('.item, #buttons button')).find("
           "(x) => x.textContent === want || x.dataset.id === want); if (!e) return false; "
           "e.click(); return true; })()";
}

// JavaScript's truthiness of an evaluation's result (a RemoteObject returned by value).
bool truthy(const Json::Value& remote) {
    // Follows JavaScript's rule case by case: undefined, false, "", 0, NaN, -0, 0n and null are
    // false, and everything else, functions and symbols included, is true.
    const std::string type = optionalText(remote, "type");
    const Json::Value& value = anyField(remote, "value");
    if (type == "undefined") return false;
    if (type == "boolean") return value.isBool() && value.asBool();
    if (type == "string") return value.isString() && !value.asString().empty();
    if (type == "number" || type == "bigint") {
        // Numbers JSON cannot carry come only as unserializableValue text: "NaN", "-0" and "0n"
        // are falsy, while "Infinity" or "-Infinity" are truthy.
        if (!anyField(remote, "unserializableValue").isNull()) {
            const std::string v = optionalText(remote, "unserializableValue");
            return v != "NaN" && v != "-0" && v != "0n";
        }
        return value.isNumeric() && value.asDouble() != 0;
    }
    // null arrives as type object with subtype null; any other object, even an empty array, is
    // truthy.
    if (type == "object") return optionalText(remote, "subtype") != "null";
    return true;
}

// Chromium's answer when a result cannot be returned by value.
bool uncopyableObject(const std::string& error) {
    return error.find("Object reference chain is too long") != std::string::npos ||
           error.find("Object couldn't be returned by value") != std::string::npos;
}

std::string exceptionText(const Json::Value& details) {
    // Prefers the exception's description and falls back to the details' text, keeping only the
    // first line; e.g. "ReferenceError: x is not defined\n    at <anonymous>:1:1" becomes
    // "ReferenceError: x is not defined".
    std::string text = optionalText(optionalObject(details, "exception"), "description");
    if (text.empty()) text = optionalText(details, "text");
    return text.substr(0, text.find('\n'));
}

// Writes the file through a new file beside it, so nobody sees half a picture; answers the
// error text, or empty.
std::string writeAtomically(const fs::path& path, const std::string& data) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return "cannot create the folder " + path.parent_path().string() + ": " + ec.message();
    try {
        rt::File::replaceContent(path.string(), data);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The program window a step names: the newest (handles come from a rising counter) whose page
// session is set up and whose main frame has left the blank start page.
std::shared_ptr<HostWindow> findWindow(BrowserHost& host, const std::string& label) {
    std::shared_ptr<HostWindow> found;
    for (const auto& w : host.windows()) {
        if (w->destroying || !w->browserReady || w->sessionId.empty()) continue;
        if (windowLabel(w->startUrl) != label) continue;
        FrameInfo* main = w->mainFrame();
        // A window with no main frame yet, or still on about:blank, counts as absent, so the step
        // keeps waiting instead of acting on an empty page.
        if (!main || main->url.empty() || main->url == "about:blank") continue;
        if (!found || w->hwnd() > found->hwnd()) found = w;
    }
    return found;
}

}  // namespace

TourSettings TourSettings::fromEnvironment() {
    TourSettings s;
    s.file = envText("CEFHX_TOUR");
    s.shotsDir = envText("CEFHX_SHOTS");
    if (s.shotsDir.empty()) s.shotsDir = "shots";
    s.logPath = envText("CEFHX_TOUR_LOG");
    // The value must parse whole as a positive int: "1500ms", "0", "-5" or a number past int's
    // range leave the default in place and set error, which load reports as the tour's first
    // failure.
    if (std::string t = envText("CEFHX_TOUR_STEP_TIMEOUT_MS"); !t.empty()) {
        int ms = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), ms);
        if (ec != std::errc() || end != t.data() + t.size() || ms <= 0) {
            s.error = "CEFHX_TOUR_STEP_TIMEOUT_MS=" + t + ": not a positive number of milliseconds";
        } else {
            s.stepTimeoutMs = ms;
        }
    }
    return s;
}

TourPlayer::TourPlayer(BrowserHost& host, TourSettings settings, std::function<void()> onFail)
    : host_(host), settings_(std::move(settings)), onFail_(std::move(onFail)) {}

// The timer window belongs to the player, and so does the log, but only when load opened it;
// standard error is never closed.
TourPlayer::~TourPlayer() {
    if (timerWindow_) ml_destroy_window(timerWindow_);
    if (ownsLog_) std::fclose(log_);
}

std::shared_ptr<TourPlayer> TourPlayer::start(BrowserHost& host, TourSettings settings,
                                              std::function<void()> onFail) {
    // The constructor is private, and the player must be owned by a shared_ptr before load runs,
    // because load goes on to the first step and sendForStep takes weak_from_this for its reply
    // callbacks.
    std::shared_ptr<TourPlayer> player(
        new TourPlayer(host, std::move(settings), std::move(onFail)));
    player->load();
    return player;
}

void TourPlayer::load() {
    const TourSettings& s = settings_;
    // The log is opened first, so every later failure, a bad setting included, lands in the chosen
    // log; if the log itself cannot be opened, that failure goes to standard error.
    if (!s.logPath.empty()) {
        FILE* f = std::fopen(s.logPath.c_str(), "a");
        if (!f) {
            std::string why = std::strerror(errno);
            fail(0, "CEFHX_TOUR_LOG=" + s.logPath, "cannot open the log: " + why);
            return;
        }
        log_ = f;
        ownsLog_ = true;
    }
    log("tour start " + s.file);
    if (!s.error.empty()) return fail(0, s.file, s.error);
    if (ml_create_window(&TourPlayer::windowProc, this, &timerWindow_) != ML_OK) {
        return fail(0, s.file,
                    std::string("cannot make the player's loop window: ") + ml_last_error());
    }
    std::ifstream in(s.file, std::ios::binary);
    if (!in.is_open()) {
        std::string why = std::strerror(errno);
        return fail(0, s.file, "cannot open the tour file: " + why);
    }
    std::ostringstream text;
    text << in.rdbuf();
    // bad() covers a read error; an empty file reads fine and parses to no steps, so beginStep
    // ends the tour as Done at once.
    if (in.bad()) return fail(0, s.file, "cannot read the tour file");
    morvick::Expected<TourScript> parsed = parseTour(text.str());
    if (!parsed) return failWith(parsed.error());
    script_ = std::move(*parsed);
    beginStep();
}

intptr_t TourPlayer::windowProc(ml_hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                                void* user) {
    auto* player = static_cast<TourPlayer*>(user);
    if (msg != ML_WM_TIMER) return ml_default_proc(hwnd, msg, wparam, lparam);
    if (wparam == kPauseTimer) {
        // The pause is one-shot; the state check keeps a pause that outlives a stop or a failure
        // from moving the tour on.
        ml_kill_timer(hwnd, kPauseTimer);
        if (player->state_ == State::Running) player->finishStep();
    } else if (wparam == kTickTimer) {
        player->onTick();
    }
    return 0;
}

void TourPlayer::beginStep() {
    // index_ reaches the step count after the last step, or at once with an empty script; only
    // here does the tour become Done.
    if (index_ == script_.steps.size()) {
        state_ = State::Done;
        log("tour done");
        return;
    }
    deadline_ = ml_clock_now_ms() + static_cast<uint64_t>(settings_.stepTimeoutMs);
    busy_ = false;
    awaiting_.clear();
    lastError_.clear();
    // A pause sets no tick timer, so the step timeout never applies to it; "pause 0" still becomes
    // a 1 ms timer and finishes from the loop like any other pause.
    if (step().kind == TourStepKind::Pause) {
        ml_set_timer(timerWindow_, kPauseTimer, std::max(1u, step().pauseMs));
        return;
    }
    ml_set_timer(timerWindow_, kTickTimer, kPollMs);
    attempt();
}

void TourPlayer::finishStep() {
    // Killing the tick timer first keeps a tick from retrying a finished step; beginStep sets it
    // again for the next step.
    ml_kill_timer(timerWindow_, kTickTimer);
    log("tour step " + std::to_string(step().line) + " done: " + step().text);
    ++index_;
    // While stopping, the step in flight may complete but no further step begins; after the last
    // step beginStep still runs and ends the tour as Done.
    if (stopping_ && index_ < script_.steps.size()) return;
    beginStep();
}

void TourPlayer::fail(const std::string& why) {
    fail(step().line, step().text, why);
}

void TourPlayer::fail(int line, const std::string& text, const std::string& why) {
    failWith("line " + std::to_string(line) + ": " + text + ": " + why);
}

void TourPlayer::failWith(const std::string& what) {
    state_ = State::Failed;
    if (timerWindow_) {
        ml_kill_timer(timerWindow_, kTickTimer);
        ml_kill_timer(timerWindow_, kPauseTimer);
    }
    log("tour FAIL " + what);
    // During a stop the program's loop has already ended, so onFail is not called.
    if (onFail_ && !stopping_) onFail_();
}

void TourPlayer::stop() {
    if (state_ != State::Running) return;
    // The step whose page command is out may be what made the program quit (a click on the
    // page's quit button); its answer is already on its way, so it gets a moment to count.
    if (busy_ && host_.started()) {
        stopping_ = true;
        // The predicate answers 1 once the reply handler has cleared busy_; the wait is bounded by
        // kLastAnswerMs.
        ml_wait([](void* p) { return static_cast<TourPlayer*>(p)->busy_ ? 0 : 1; }, this,
                kLastAnswerMs);
        // That reply may have finished the last step (Done) or failed the tour (Failed); either
        // outcome stands and is not overwritten by Stopped.
        if (state_ != State::Running) return;
    }
    state_ = State::Stopped;
    if (timerWindow_) {
        ml_kill_timer(timerWindow_, kTickTimer);
        ml_kill_timer(timerWindow_, kPauseTimer);
    }
    log("tour ended early at line " + std::to_string(step().line));
}

void TourPlayer::onTick() {
    if (state_ != State::Running) return;
    // The deadline is checked before any retry, so a step that never succeeds fails with what it
    // was waiting for and the last error seen.
    if (ml_clock_now_ms() >= deadline_) return fail(timeoutReason());
    // At most one page command per step is out at a time; a tick while one is pending only checks
    // the deadline.
    if (!busy_) attempt();
}

std::string TourPlayer::timeoutReason() const {
    std::string why = "timed out after " + std::to_string(settings_.stepTimeoutMs) +
                      " ms waiting for " + awaiting_;
    if (!lastError_.empty()) why += " (last error: " + lastError_ + ")";
    return why;
}

void TourPlayer::attempt() {
    const TourStep& s = step();
    const bool dialogStep = s.kind == TourStepKind::Menu || s.kind == TourStepKind::Box;
    // Without a desktop the host shows no boxes or menus: syslite answers them from its answers
    // file, and these steps have nothing to act on.
    if (dialogStep && !HostDialogs::attached()) return finishStep();
    // Menu and box steps name no window, so they look for the dialog window by its fixed label
    // instead.
    const std::string label = !dialogStep                    ? s.window
                              : s.kind == TourStepKind::Menu ? HostDialogs::kMenuLabel
                                                             : HostDialogs::kBoxLabel;
    std::shared_ptr<HostWindow> w = findWindow(host_, label);
    // A missing window is not an error: the step records what it waits for, and the next tick
    // looks again.
    if (!w) {
        awaiting_ = dialogStep ? std::string(s.kind == TourStepKind::Menu ? "a menu" : "a box")
                               : "window \"" + label + "\"";
        return;
    }
    auto evaluate = [&](const std::string& expression) {
        Json::Value params(Json::objectValue);
        params["expression"] = expression;
        params["returnByValue"] = true;
        sendForStep(*w, "Runtime.evaluate", params,
                    [this](const Json::Value& r, const std::string& e) { onEvaluated(r, e); });
    };
    switch (s.kind) {
        case TourStepKind::Wait:
            awaiting_ = "\"" + s.target + "\" to be true in \"" + s.window + "\"";
            evaluate(s.target);
            break;
        case TourStepKind::Click:
            awaiting_ = "element \"" + s.target + "\" in \"" + s.window + "\"";
            evaluate(elementScript(s.target, "e.click();"));
            break;
        case TourStepKind::Fill:
            awaiting_ = "element \"" + s.target + "\" in \"" + s.window + "\"";
            // After setting value, the script fires bubbling input and change events, so listeners
            // on the field or on its ancestors see the change as if it had been typed.
            evaluate(elementScript(
                s.target, "e.value = " + jsString(s.value) +
                              "; e.dispatchEvent(new Event('input', { bubbles: true }));"
                              " e.dispatchEvent(new Event('change', { bubbles: true }));"));
            break;
        case TourStepKind::Shot: {
            awaiting_ = "a screenshot of \"" + s.window + "\"";
            Json::Value params(Json::objectValue);
            params["format"] = "png";
            sendForStep(*w, "Page.captureScreenshot", params,
                        [this](const Json::Value& r, const std::string& e) { onCaptured(r, e); });
            break;
        }
        case TourStepKind::Tray:
            // As the tray icon reports a click to its owner (the icon's number is unknown here).
            ml_post(w->hwnd(), kTrayMessage, 0, s.mouseMessage);
            finishStep();
            break;
        case TourStepKind::Menu:
        case TourStepKind::Box:
            awaiting_ = std::string(s.kind == TourStepKind::Menu ? "item" : "button") + " \"" +
                        s.target + "\" in " + label;
            evaluate(choiceScript(s.target));
            break;
        case TourStepKind::Pause:
            break;
    }
}

void TourPlayer::sendForStep(HostWindow& w, const std::string& method, const Json::Value& params,
                             std::function<void(const Json::Value&, const std::string&)> done) {
    // Each command gets a new number; a reply whose number no longer matches attempt_ belongs to
    // an earlier try and is dropped.
    uint64_t number = ++attempt_;
    std::weak_ptr<TourPlayer> weak = weak_from_this();
    busy_ = host_.sendToPage(
        w, method, params, [weak, number, done](const Json::Value& r, const std::string& e) {
            std::shared_ptr<TourPlayer> self = weak.lock();
            // A reply is also dropped once the player is gone or the tour is no longer Running.
            if (!self || self->state_ != State::Running || number != self->attempt_) {
                return;
            }
            self->busy_ = false;
            done(r, e);
        });
    // When sendToPage answers false, busy_ stays false, so the next tick tries again, and the
    // reason is kept for the timeout message.
    if (!busy_) lastError_ = method + " could not be sent: the window has no page";
}

void TourPlayer::onEvaluated(const Json::Value& result, const std::string& error) {
    // Errors and exceptions are not final: they are kept in lastError_, and the step is retried on
    // the next tick until its deadline.
    if (!error.empty()) {
        // The expression ran and gave an object too large or cyclic to copy (`window`): an
        // object, so true.
        if (step().kind == TourStepKind::Wait && uncopyableObject(error)) return finishStep();
        lastError_ = error;
        return;
    }
    if (!anyField(result, "exceptionDetails").isNull()) {
        lastError_ = exceptionText(objectField(result, "exceptionDetails"));
        return;
    }
    const Json::Value& remote = optionalObject(result, "result");
    // For click, fill, menu and box, a string can only be elementScript's bad-selector text, which
    // no retry would change, so the step fails at once.
    if (step().kind != TourStepKind::Wait && optionalText(remote, "type") == "string") {
        return fail(optionalText(remote, "value"));
    }
    // A falsy result, such as false for a missing element or a wait expression not yet true,
    // leaves the step to be tried again.
    if (truthy(remote)) finishStep();
}

void TourPlayer::onCaptured(const Json::Value& result, const std::string& error) {
    if (!error.empty()) {
        lastError_ = error;
        return;
    }
    const std::optional<std::string> png = base64Decode(optionalText(result, "data"));
    if (!png || png->empty()) return fail("the screenshot came back empty or not as base64");
    // e.g. shotsDir "shots" and name "01 lobby view" write "shots/01 lobby view.png"; a later shot
    // with the same name replaces that file.
    fs::path path = fs::path(settings_.shotsDir) / (step().target + ".png");
    if (std::string why = writeAtomically(path, *png); !why.empty()) return fail(why);
    log("tour shot " + path.string());
    finishStep();
}

void TourPlayer::log(const std::string& line) {
    std::fprintf(log_, "%s\n", line.c_str());
    // Each line is flushed at once, so the log is complete up to the last step even if the program
    // ends abruptly.
    std::fflush(log_);
}

}  // namespace cefhx
