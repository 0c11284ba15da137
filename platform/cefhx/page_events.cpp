/*
 * Turns the DevTools messages of one window's page session into the program's browser events, and
 * keeps the window's frames, script contexts, title and leave flag current as it goes. onPageEvent
 * picks the handling by method name. Frame navigations and JavaScript dialogs have their own
 * methods. Paused requests, page calls, main-frame load ends, reported titles and desktop closes
 * go out through the Hooks given at construction. leavingDocument is set when the browser starts a
 * main-frame move to another document and cleared when a main frame commits; onDialog reads it to
 * tell that navigation's leave prompt from the desktop's close.
 */
#include "platform/cefhx/page_events.h"

#include <tuple>

#include "platform/cefhx/close_prompt.h"
#include "platform/cefhx/json_fields.h"
#include "runtime/record.h"

namespace cefhx {

void PageEvents::onTargetInfoChanged(const std::shared_ptr<HostWindow>& w,
                                     const Json::Value& info) {
    const std::string title = optionalText(info, "title");
    // Nothing is reported until onAfterCreated has set browserReady, neither the hook nor the
    // event.
    if (!w || !w->browserReady) return;
    // The hook runs for every report, even an unchanged title, while TitleChange is raised only
    // for a text that differs from the stored one: reports "Lobby", "Lobby", "Game" give three
    // hook calls and two events.
    hooks_.titleReported(*w);
    if (title == w->title) return;
    w->title = title;
    w->raise(BrowserEvent::TitleChange, rt::Value(title));
}

void PageEvents::onPageEvent(const std::shared_ptr<HostWindow>& w, const std::string& method,
                             const Json::Value& params) {
    // Gives the main flag, name and address of a frame by Chromium's id. An unknown frame gives
    // false, "" and "". A frame counts as main when its parent id is empty.
    auto frameRecord = [&](const std::string& frameId) {
        FrameInfo* f = w->frameById(frameId);
        bool isMain = f && f->parentId.empty();
        std::string name = f ? f->name : "";
        std::string url = f ? f->url : "";
        return std::tuple<bool, std::string, std::string>(isMain, name, url);
    };
    // Methods not matched by any branch below are ignored.
    if (method == "Fetch.requestPaused") {
        hooks_.requestPaused(w, params);
    } else if (method == "Runtime.bindingCalled") {
        hooks_.bindingCalled(w, params);
    } else if (method == "Page.javascriptDialogOpening") {
        onDialog(w, params);
    } else if (method == "Page.frameAttached") {
        const std::string frameId = textField(params, "frameId");
        w->addFrame(frameId, textField(params, "parentFrameId"));
    } else if (method == "Page.frameDetached") {
        const std::string frameId = textField(params, "frameId");
        // A detach with reason "swap" keeps the entry, with its number, name, address and context;
        // any other detach, including one with no reason, removes it.
        if (optionalText(params, "reason") != "swap") w->removeFrame(frameId);
    } else if (method == "Page.frameStartedNavigating") {
        // Told before the browser runs the document's leave handler, unlike the page's own
        // navigations, which its handler knows of itself.
        const std::string type = optionalText(params, "navigationType");
        auto [isMain, name, url] = frameRecord(textField(params, "frameId"));
        // Only a main frame's move to another document sets the flag: a child frame's navigation
        // and the types "sameDocument" and "historySameDocument" leave it as it was, while
        // "reload" or "historyDifferentDocument" set it. onFrameNavigated clears it when the main
        // frame commits.
        if (isMain && type != "sameDocument" && type != "historySameDocument") {
            w->leavingDocument = true;
        }
    } else if (method == "Page.frameNavigated") {
        onFrameNavigated(w, params);
    } else if (method == "Page.navigatedWithinDocument") {
        const std::string frameId = textField(params, "frameId");
        const std::string newUrl = textField(params, "url");
        // The stored address is updated before frameRecord reads it, so the event carries the new
        // one; for an unknown frame the event still goes out, with false, "" and "".
        if (FrameInfo* f = w->frameById(frameId)) f->url = newUrl;
        auto [isMain, name, url] = frameRecord(frameId);
        w->raise(BrowserEvent::AddressChange,
                 rt::Record::of({{field::kX, isMain}, {field::kY, name}, {field::kUrl, url}}));
    } else if (method == "Page.frameStartedLoading") {
        auto [isMain, name, url] = frameRecord(textField(params, "frameId"));
        // LoadStart carries only the main flag and the frame's name, not its address.
        w->raise(BrowserEvent::LoadStart, rt::Record::of({{field::kX, isMain}, {field::kY, name}}));
    } else if (method == "Page.frameStoppedLoading") {
        auto [isMain, name, url] = frameRecord(textField(params, "frameId"));
        // The hook runs before LoadEnd and only for the main frame. LoadEnd's status is fixed at
        // 200, with nothing read from the message.
        if (isMain) hooks_.mainFrameLoaded(w, url);
        w->raise(BrowserEvent::LoadEnd,
                 rt::Record::of({{field::kX, isMain}, {field::kY, 200}, {field::kUrl, url}}));
    } else if (method == "Runtime.executionContextCreated") {
        const Json::Value& context = objectField(params, "context");
        const Json::Value& aux = optionalObject(context, "auxData");
        // A context that is not a frame's default one, and below, one of an unknown frame, is
        // ignored with no event.
        if (!optionalBool(aux, "isDefault")) return;
        const std::string frameId = textField(aux, "frameId");
        const int contextId = intField(context, "id");
        FrameInfo* f = w->frameById(frameId);
        if (!f) return;
        f->contextId = contextId;
        auto [isMain, name, url] = frameRecord(frameId);
        if (isMain) {
            // Chromium lets a document ask to stay only once it has had a user's activation.
            Json::Value activation(Json::objectValue);
            activation["expression"] = kActivationExpression;
            activation["contextId"] = contextId;
            activation["userGesture"] = true;
            activation["silent"] = true;
            // The reply is not awaited (empty callback), and a window without a page session
            // simply gets no activation.
            hooks_.sendToPage(*w, "Runtime.evaluate", activation, {});
        }
        // ContextCreated is raised for child frames too; only the activation above is limited to
        // the main frame.
        w->raise(BrowserEvent::ContextCreated,
                 rt::Record::of({{field::kX, isMain}, {field::kY, name}}));
    } else if (method == "Runtime.executionContextDestroyed") {
        int id = intField(params, "executionContextId");
        // Every frame holding the destroyed id drops back to 0, the value meaning it has no
        // context.
        for (FrameInfo& f : w->frames) {
            if (f.contextId == id) f.contextId = 0;
        }
    } else if (method == "Runtime.executionContextsCleared") {
        for (FrameInfo& f : w->frames) f.contextId = 0;
    } else if (method == "Inspector.targetCrashed") {
        // A crash is reported as a LoadError of the main frame with code -2 and the text in the
        // width field; with no main frame known the address is empty.
        FrameInfo* main = w->mainFrame();
        w->raise(BrowserEvent::LoadError,
                 rt::Record::of({{field::kX, true},
                                 {field::kY, -2},
                                 {field::kWidth, "the page's renderer crashed"},
                                 {field::kUrl, main ? main->url : ""}}));
    }
}

// Records a committed navigation and reports the new address. The entry addFrame returns takes the
// committed name and address, and its own parent id decides whether it is the main frame. Back and
// forward state is then read from the browser's history.
void PageEvents::onFrameNavigated(const std::shared_ptr<HostWindow>& w, const Json::Value& params) {
    const Json::Value& frame = objectField(params, "frame");
    const std::string frameId = textField(frame, "id");
    const std::string parentId = optionalText(frame, "parentId");
    std::string name = optionalText(frame, "name");
    std::string url = textField(frame, "url");
    FrameInfo& f = w->addFrame(frameId, parentId);
    f.name = std::move(name);
    f.url = std::move(url);
    bool isMain = f.parentId.empty();
    // The pending leave is over once the main frame commits, so a later beforeunload prompt is
    // read as a close again.
    if (isMain) w->leavingDocument = false;
    rt::Value payload =
        rt::Record::of({{field::kX, isMain}, {field::kY, f.name}, {field::kUrl, f.url}});
    w->raise(BrowserEvent::AddressChange, payload);
    // The history round trip is made only for the main frame, and only when the program registered
    // NavStateChange.
    if (!isMain || !w->isRegistered(BrowserEvent::NavStateChange)) return;
    // The reply may come after the window is gone or being destroyed, so the callback holds a weak
    // pointer and drops an empty result.
    std::weak_ptr<HostWindow> weak = w;
    hooks_.sendToPage(
        *w, "Page.getNavigationHistory", Json::Value(),
        [weak](const Json::Value& r, const std::string&) {
            auto w = weak.lock();
            if (!w || w->destroying || r.isNull()) return;
            // Back is possible when currentIndex is above 0, forward when currentIndex + 1 is
            // below the entry count: index 1 of 2 entries gives x true and y false.
            int index = optionalInt(r, "currentIndex");
            int count = static_cast<int>(optionalArraySize(r, "entries"));
            w->raise(BrowserEvent::NavStateChange,
                     rt::Record::of({{field::kX, index > 0}, {field::kY, index + 1 < count}}));
        });
}

// Answers every dialog with exactly one Page.handleJavaScriptDialog, accepting unless a case below
// says otherwise. The payload always sets the main flag to true, puts the page's address in y and
// the message in the url field.
void PageEvents::onDialog(const std::shared_ptr<HostWindow>& w, const Json::Value& params) {
    std::string type = textField(params, "type");
    std::string message = optionalText(params, "message");
    std::string url = optionalText(params, "url");
    std::string defaultPrompt = optionalText(params, "defaultPrompt");
    rt::Value payload =
        rt::Record::of({{field::kX, true}, {field::kY, url}, {field::kUrl, message}});
    Json::Value answer(Json::objectValue);
    bool accept = true;
    bool closeAsked = false;
    if (type == "beforeunload") {
        // A navigation the browser started leaves; otherwise the desktop is closing the window:
        // the page stays, and the program decides once the page runs again (the prompt holds
        // it until it is answered).
        closeAsked = !w->leavingDocument;
        // No navigation pending: refuse, and hand the close to the program after the answer.
        // Navigation pending: accept, and the program hears nothing.
        accept = w->leavingDocument;
    } else if (type == "alert") {
        // An alert is raised to the program, its answer ignored, and the dialog accepted.
        w->raise(BrowserEvent::JSAlert, payload);
    } else if (type == "confirm" && w->isRegistered(BrowserEvent::JSConfirm)) {
        // False: the program has answered the question itself, with no.
        accept = w->raise(BrowserEvent::JSConfirm, payload).toBool();
    } else if (type == "prompt") {
        // A prompt is accepted with its default text, and the program is not asked. A confirm
        // nobody registered also falls through here and is accepted.
        answer["promptText"] = defaultPrompt;
    }
    answer["accept"] = accept;
    hooks_.sendToPage(*w, "Page.handleJavaScriptDialog", answer, {});
    // closeAsked runs only after the refusal has been sent, so the page runs again before the
    // program decides.
    if (closeAsked) hooks_.closeAsked(w);
}

}  // namespace cefhx
