// The host against a live headless Chromium: one browser for the whole program. main() starts
// it through cef_app_main and runs every test from the ready function, inside the host's loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/cefhx/single_instance.h"
#include "platform/cefhx/test_window.h"
#include "platform/cefhx/window_messages.h"
#include "platform/msgloop/msgloop.h"
#include "runtime/bytes.h"
#include "runtime/create.h"
#include "runtime/function.h"
#include "runtime/record.h"

namespace cefhx::testing {
namespace {

namespace fs = std::filesystem;
using rt::Value;

// Set once by main before any test runs. writePages, pageUrl and makeWindow all build paths under
// it, and main removes the whole folder after the browser has quit.
fs::path g_folder;  // the test's pages (resource/) and browser profile (profile/)

// Missing parent folders are created first, so a page can go into resource/ or straight into the
// folder. The stream is a temporary, so the file is flushed and closed before the function
// returns.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string pageUrl(const std::string& name) {
    return "file://" + (g_folder / "resource" / name).string();
}

// index.html defines the functions the native side calls (add, shape) and callNative, which stores
// each cefhx.call outcome in window.answer as {ok, value} so a test can poll for it. Its iframe
// named "side" loads side.html, whose whoami returns that frame's name.
void writePages() {
    const fs::path res = g_folder / "resource";
    writeFile(res / "index.html", R"(<!doctype html><html><head><title>index</title><script>
function add(a, b) { return a + b; }
function shape() { return { list: [1, 'x', null], nested: { ok: true } }; }
function callNative(name, ...args) {
  cefhx.call(name, ...args).then(
    r => { window.answer = { ok: true, value: r }; },
    e => { window.answer = { ok: false, value: String(e.message) }; });
}
</script></head><body><p>index page</p>
<iframe name="side" src="side.html"></iframe></body></html>)");
    writeFile(res / "side.html", R"(<!doctype html><html><head><script>
function whoami() { return window.name; }
</script></head><body>side</body></html>)");
    writeFile(res / "other.html", "<!doctype html><title>other</title><p>other</p>");
    writeFile(res / "forbidden.html", "<!doctype html><title>forbidden</title>");
}

// A window made through cef_window_create, as the binding makes it.
rt::Ref<RecordingWindow> makeWindow(const std::string& page, int flags = 0) {
    rt::Ref<RecordingWindow> w = rt::create<RecordingWindow>();
    w->url = (g_folder / "resource" / page).string();
    rt::Value browser = rt::Record::of({{"isInit", false}});
    callHost("cef_window_create", {640, 480, flags, w, browser});
    return w;
}

// The host raises only the browser events a window registered for. The first test shows this with
// a title change it never registered and never sees.
void listen(const rt::Ref<RecordingWindow>& w, std::initializer_list<int> events) {
    for (int id : events) callHost("browser_seteventhandle", {w->handle, id, true});
}

// Runs code in the main frame by default; with isMain false it runs in the frame of that name. A
// result of undefined comes back as null, as a later test checks.
Value eval(const rt::Ref<RecordingWindow>& w, const std::string& code, bool isMain = true,
           const std::string& frame = "") {
    return callHost("frame_evaljavascript", {w->handle, isMain, frame, code});
}

// Both the load-end event for that exact address and a complete readyState must hold in the same
// poll. Returns false if pumpUntil gives up, so callers can ASSERT on it.
bool loaded(const rt::Ref<RecordingWindow>& w, const std::string& page) {
    return pumpUntil([&] {
        return w->has("onLoadEnd " + pageUrl(page)) &&
               eval(w, "document.readyState").toString() == "complete";
    });
}

// allowClose must be set before the close request, or the window refuses it and stays alive, as
// the first test shows.
void closeWindow(const rt::Ref<RecordingWindow>& w) {
    w->allowClose = true;
    callHost("cef_window_close", {w->handle});
}

TEST(HostLive, WindowLifeEventsAndProperties) {
    // Flag 512 is the value the scale test names kNoCaption, which is why property 13 reads false
    // below.
    rt::Ref<RecordingWindow> w = makeWindow("index.html", 512);
    // on_create comes during cef_window_create, with the loop window's number.
    ASSERT_TRUE(w->has("on_create"));
    ASSERT_TRUE(w->handle.isInt());
    listen(w, {2, 3, 9});
    ASSERT_TRUE(loaded(w, "index.html"));
    // on_create arrives inside cef_window_create, so it is always the first recorded entry, ahead
    // of every browser event.
    EXPECT_EQ(w->indexOf("on_create"), 0);
    int created = w->indexOf("onAfterCreated");
    int start = w->indexOf("onLoadStart");
    int address = w->indexOf("onAddressChange " + pageUrl("index.html"));
    int end = w->indexOf("onLoadEnd " + pageUrl("index.html"));
    // Creation comes before load start, and load start before load end. The address change only
    // has to precede load end.
    EXPECT_GE(created, 1);
    EXPECT_LT(created, start);
    EXPECT_LT(start, end);
    EXPECT_LT(address, end);
    // Title changes were not registered, so none was raised.
    EXPECT_EQ(w->indexOf("onTitleChange"), -1);

    EXPECT_FALSE(callHost("window_get_prop", {w->handle, 13}).toBool());  // no caption flag
    EXPECT_EQ(callHost("window_get_prop", {w->handle, 3}).toInt(), 640);
    // Property 3 is the width: 700 reads back at once and is also what browser_getsize reports
    // later.
    callHost("window_set_prop", {w->handle, 3, 700});
    EXPECT_EQ(callHost("window_get_prop", {w->handle, 3}).toInt(), 700);
    // Setting property 11 to true must raise both on_size and on_minimize; setting it back to
    // false must raise on_restore.
    callHost("window_set_prop", {w->handle, 11, true});
    ASSERT_TRUE(pumpUntil([&] { return w->has("on_size") && w->has("on_minimize"); }));
    callHost("window_set_prop", {w->handle, 11, false});
    ASSERT_TRUE(pumpUntil([&] { return w->has("on_restore"); }));
    EXPECT_EQ(callHost("browser_getsize", {w->handle, 0}).get("width").toInt(), 700);
    // The handle string is just the decimal window number, e.g. handle 7 gives "7".
    EXPECT_EQ(callHost("cef_app_gethwndstr", {w->handle}).toString(),
              std::to_string(w->handle.toInt()));

    // A close the window refuses leaves it alive; one it allows destroys it.
    w->allowClose = false;
    // With allowClose false the host returns false and no on_destroy follows.
    EXPECT_FALSE(callHost("cef_window_close", {w->handle}).toBool());
    EXPECT_FALSE(w->has("on_destroy"));
    listen(w, {1});
    closeWindow(w);
    // One on_close came from the refused attempt and one from the allowed close, so two are
    // expected.
    EXPECT_EQ(w->count("on_close"), 2);
    EXPECT_LT(w->indexOf("onBeforeClose"), w->indexOf("on_destroy"));
    // Once the window is destroyed its handle no longer resolves, and property reads give null.
    EXPECT_TRUE(callHost("window_get_prop", {w->handle, 3}).isNull());
}

TEST(HostLive, PageCallsReachTheWindowAndGetTheirAnswer) {
    rt::Ref<RecordingWindow> w = makeWindow("index.html");
    listen(w, {3});
    // The value onCall returns resolves the page's promise. A thrown exception rejects the promise
    // with the exception's text as the message, which callNative stores as the answer's value.
    w->onCall = [&](const std::string& name, const rt::Ref<rt::Array>& args) -> Value {
        if (name == "add") return args->get(0).toInt() + args->get(1).toInt();
        if (name == "nested") {
            // The program calls back into the page while the page's call is being answered.
            return callHost("frame_invokejsfunc",
                            {w->handle, true, "", "add", rt::Array::of({20, 22})});
        }
        if (name == "fail") throw std::runtime_error("refused by the test");
        if (name == "text") return Value("\xE5\xA4\xA7\xE5\x8E\x85 \x80 ok");
        // An unknown name returns an empty Value, which the page sees as null.
        return {};
    };
    ASSERT_TRUE(loaded(w, "index.html"));
    // window.answer is cleared before each call so a stale result from the previous call cannot
    // satisfy the poll. The value callNative stored is then read back.
    auto answer = [&](const std::string& call) {
        eval(w, "window.answer = undefined; " + call);
        pumpUntil([&] { return !eval(w, "window.answer").isNull(); });
        return eval(w, "window.answer");
    };
    Value sum = answer("callNative('add', 2, 3)");
    EXPECT_TRUE(sum.get("ok").toBool());
    EXPECT_EQ(sum.get("value").toInt(), 5);
    EXPECT_TRUE(w->has("on_jscall add"));
    // Each call names the document it came from, frames included.
    EXPECT_EQ(w->callers.back(), pageUrl("index.html"));
    // The trailing 0 makes the script's last value a number instead of the promise from
    // cefhx.call. Because the call runs in the side frame, the host records side.html as its
    // caller.
    eval(w, "cefhx.call('add', 1, 1); 0", false, "side");
    ASSERT_TRUE(pumpUntil([&] { return w->callers.size() == 2; }));
    EXPECT_EQ(w->callers.back(), pageUrl("side.html"));
    // The handler invokes add(20, 22) in the page while the page's own call is still pending, so
    // 42 arrives through two nested round trips.
    EXPECT_EQ(answer("callNative('nested')").get("value").toInt(), 42);
    Value failed = answer("callNative('fail')");
    EXPECT_FALSE(failed.get("ok").toBool());
    EXPECT_NE(failed.get("value").toString().find("refused by the test"), std::string::npos);
    // A text that is not valid UTF-8 still arrives, with the bad byte replaced.
    EXPECT_EQ(answer("callNative('text')").get("value").toString(),
              "\xE5\xA4\xA7\xE5\x8E\x85 \xEF\xBF\xBD ok");
    EXPECT_TRUE(answer("callNative('unknown')").get("value").isNull());
    closeWindow(w);
}

// A document in a frame can run script in its parent: the call is the parent's, so the host
// names every document of the window with it, and the program can refuse it.
TEST(HostLive, ACallNamesEveryDocumentThatCouldHaveMadeIt) {
    rt::Ref<RecordingWindow> w = makeWindow("index.html");
    listen(w, {3});
    ASSERT_TRUE(loaded(w, "index.html"));
    ASSERT_TRUE(pumpUntil([&] { return w->has("onLoadEnd " + pageUrl("side.html")); }));
    // Appends an iframe set up by the given script fragment, whose document calls
    // parent.cefhx.call. It returns the document list the host attached to that call, or an empty
    // list if no call arrived, so the ASSERTs below stop the test.
    const auto callFrom = [&](const std::string& frame) {
        const size_t before = w->callers.size();
        eval(w, "const f = document.createElement('iframe'); " + frame +
                    "; document.body.appendChild(f); 0");
        EXPECT_TRUE(pumpUntil([&] { return w->callers.size() > before; })) << frame;
        return w->callers.size() > before ? w->callerDocuments.back() : std::vector<std::string>();
    };
    const std::vector<std::string> srcdoc =
        callFrom("f.srcdoc = '<script>parent.cefhx.call(\\'add\\', 1, 2)</script>'");
    ASSERT_FALSE(srcdoc.empty());
    // The main document is listed first, and both the srcdoc frame and the side frame appear among
    // the rest.
    EXPECT_EQ(srcdoc[0], pageUrl("index.html"));
    EXPECT_NE(std::find(srcdoc.begin(), srcdoc.end(), "about:srcdoc"), srcdoc.end());
    EXPECT_NE(std::find(srcdoc.begin(), srcdoc.end(), pageUrl("side.html")), srcdoc.end());
    // A local file from outside the page folder, which may read and script the other files.
    writeFile(g_folder / "elsewhere.html", "<script>parent.cefhx.call('add', 3, 4)</script>");
    const std::string elsewhere = "file://" + (g_folder / "elsewhere.html").string();
    const std::vector<std::string> local = callFrom("f.src = '" + elsewhere + "'");
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(local[0], pageUrl("index.html"));
    EXPECT_NE(std::find(local.begin(), local.end(), elsewhere), local.end());
    // Such a document cannot take a page's address through the history either.
    const std::string spoofing = "file://" + (g_folder / "spoof.html").string();
    // The try lets the call still go out if the browser throws on pushState. The call's list must
    // name spoof.html itself and never other.html.
    writeFile(g_folder / "spoof.html", "<script>try { history.pushState({}, '', '" +
                                           pageUrl("other.html") +
                                           "'); } catch (e) {} parent.cefhx.call('add', 5, 6)"
                                           "</script>");
    const std::vector<std::string> spoof = callFrom("f.src = '" + spoofing + "'");
    EXPECT_NE(std::find(spoof.begin(), spoof.end(), spoofing), spoof.end());
    EXPECT_EQ(std::find(spoof.begin(), spoof.end(), pageUrl("other.html")), spoof.end());
    closeWindow(w);
}

TEST(HostLive, ScriptCallsIntoFrames) {
    rt::Ref<RecordingWindow> w = makeWindow("index.html");
    listen(w, {3});
    ASSERT_TRUE(loaded(w, "index.html"));
    ASSERT_TRUE(pumpUntil([&] { return w->has("onLoadEnd " + pageUrl("side.html")); }));
    // A named page function is called with the array as its arguments, e.g. add(2, 40) gives 42. A
    // function the page lacks gives null rather than an error.
    EXPECT_EQ(callHost("frame_invokejsfunc", {w->handle, true, "", "add", rt::Array::of({2, 40})})
                  .toInt(),
              42);
    // Objects and arrays come back as nested Values: list[1] is the string "x" and nested.ok is
    // true.
    Value shape = callHost("frame_invokejsfunc", {w->handle, true, "", "shape", rt::Array::of({})});
    EXPECT_EQ(shape.get("list").asArray()->get(1).toString(), "x");
    EXPECT_TRUE(shape.get("nested").get("ok").toBool());
    EXPECT_TRUE(callHost("frame_invokejsfunc", {w->handle, true, "", "missing", rt::Array::of({})})
                    .isNull());
    EXPECT_EQ(eval(w, "1 + 1;").toInt(), 2);
    EXPECT_TRUE(eval(w, "undefined").isNull());
    // The script's effect is checked afterwards by reading window.marker through eval.
    callHost("frame_executejavascript", {w->handle, true, "", "window.marker = 'set';",
                                         rt::Record::of({{"_url", ""}, {"x", 0}})});
    EXPECT_EQ(eval(w, "window.marker").toString(), "set");

    // The named frame is found by name and runs its own functions.
    Value side = callHost("browser_getframeobj", {w->handle, "side"});
    // The frame object carries the frame's name in y and an id in _url, which must differ from the
    // main frame's id.
    ASSERT_FALSE(side.isNull());
    EXPECT_EQ(side.get("y").toString(), "side");
    EXPECT_EQ(side.get("x").toInt(), 0);
    EXPECT_NE(side.get("_url").toInt(), callHost("browser_getmainframeid", {w->handle}).toInt());
    EXPECT_EQ(
        callHost("frame_invokejsfunc", {w->handle, false, "side", "whoami", rt::Array::of({})})
            .toString(),
        "side");
    // The side frame's parent id is the main frame's id.
    EXPECT_EQ(callHost("frame_getparentid", {w->handle, false, "side"}).toInt(),
              callHost("browser_getmainframeid", {w->handle}).toInt());
    EXPECT_EQ(callHost("frame_geturl", {w->handle, false, "side"}).toString(),
              pageUrl("side.html"));
    // A frame name that matches nothing gives null.
    EXPECT_TRUE(
        callHost("frame_invokejsfunc", {w->handle, false, "nope", "whoami", rt::Array::of({})})
            .isNull());
    closeWindow(w);
}

TEST(HostLive, ResourcesUnderTheFilterPathsComeFromTheWindowOrTheDisk) {
    // Requests under /resource/ now go to the window first. The list is set back to empty at the
    // end of the test.
    callHost("cef_app_setfilterpath", {rt::Array::of({"/resource/"})});
    rt::Ref<RecordingWindow> w = makeWindow("archived.html");  // not on disk
    // Each onBeforeResourceLoad is answered through window_onresloaded with the requested address
    // in linkUrl. Only archived.html also gets body bytes in x, a type in width and 200 in
    // minSize; every other request gets the address alone.
    w->onEvent = [&](const std::string& name, const Value& payload) -> Value {
        if (name != "onBeforeResourceLoad") return true;
        std::string url(payload.str());
        rt::Ref<rt::Record> record = rt::make<rt::Record>();
        record->set("linkUrl", payload);
        if (url.find("archived.html") != std::string::npos) {
            record->set("x", rt::Bytes::of("<!doctype html><title>from archive</title>"
                                           "<script>window.entry = 'archive';</script>"));
            record->set("width", "text/html");
            record->set("minSize", 200);
        }
        callHost("window_onresloaded", {w->handle, record});
        return true;
    };
    listen(w, {3, 8});
    ASSERT_TRUE(loaded(w, "archived.html"));
    EXPECT_EQ(eval(w, "window.entry").toString(), "archive");
    EXPECT_TRUE(w->has("onBeforeResourceLoad " + pageUrl("archived.html")));
    // Answered with no data: the host reads the file from the folder itself.
    callHost("frame_loadurl", {w->handle, true, "", pageUrl("other.html")});
    ASSERT_TRUE(loaded(w, "other.html"));
    EXPECT_EQ(eval(w, "document.title").toString(), "other");
    // A file missing from the folder is answered 404 by the host, not left hanging.
    eval(w, "fetch('missing.txt').then(r => { window.status404 = r.status; }); 0");
    ASSERT_TRUE(pumpUntil([&] { return !eval(w, "window.status404").isNull(); }));
    EXPECT_EQ(eval(w, "window.status404").toInt(), 404);
    // Encoded separators decoded by the host never climb out of the served folder.
    eval(w,
         "fetch('..%2F..%2F..%2F..%2F..%2F..%2F..%2F..%2Fetc%2Fhostname')"
         ".then(r => { window.escaped = r.status; }); 0");
    ASSERT_TRUE(pumpUntil([&] { return !eval(w, "window.escaped").isNull(); }));
    EXPECT_EQ(eval(w, "window.escaped").toInt(), 403);
    closeWindow(w);
    callHost("cef_app_setfilterpath", {rt::Array::of({})});
}

TEST(HostLive, RefusedNavigationLeavesThePageWhereItWas) {
    rt::Ref<RecordingWindow> w = makeWindow("other.html");
    // onBeforeBrowse returns false only for an address containing "forbidden", which refuses that
    // navigation. Every other event gets an empty answer.
    w->onEvent = [](const std::string& name, const Value& payload) -> Value {
        if (name == "onBeforeBrowse") {
            return payload.get("_url").toString().find("forbidden") == std::string::npos;
        }
        return {};
    };
    listen(w, {3, 11});
    ASSERT_TRUE(loaded(w, "other.html"));
    callHost("frame_loadurl", {w->handle, true, "", pageUrl("forbidden.html")});
    // Only after the refusal has been asked does the test load index.html, showing the window
    // still works and forbidden.html never finished loading.
    ASSERT_TRUE(pumpUntil([&] { return w->has("onBeforeBrowse " + pageUrl("forbidden.html")); }));
    // Still usable, and still on the page it had.
    callHost("frame_loadurl", {w->handle, true, "", pageUrl("index.html")});
    ASSERT_TRUE(loaded(w, "index.html"));
    EXPECT_FALSE(w->has("onLoadEnd " + pageUrl("forbidden.html")));
    EXPECT_EQ(eval(w, "document.title").toString(), "index");
    closeWindow(w);
}

// A window opens straight on its page: its first document is asked of the window like any
// other, and the bridge is there before the page's own first script runs.
TEST(HostLive, FirstDocumentIsSeenAndBridgedLikeAnyOther) {
    // The script calls cefhx.call while the page is still being parsed, so the bridge must exist
    // before the first script runs. window.bridged keeps typeof cefhx, which must be "object".
    writeFile(g_folder / "resource" / "early.html",
              "<!doctype html><title>early</title><script>window.bridged = typeof cefhx;"
              "cefhx.call('early', document.readyState);</script>");
    rt::Ref<RecordingWindow> bridged = makeWindow("early.html");
    listen(bridged, {3});
    ASSERT_TRUE(loaded(bridged, "early.html"));
    EXPECT_EQ(eval(bridged, "window.bridged").toString(), "object");
    EXPECT_TRUE(pumpUntil([&] { return bridged->has("on_jscall early"); }));
    closeWindow(bridged);

    // Refused: the start page never loads, and the window goes on living.
    rt::Ref<RecordingWindow> refused = makeWindow("forbidden.html");
    // The same rule as the previous test, in one expression: refuse only forbidden addresses and
    // allow everything else.
    refused->onEvent = [](const std::string& name, const Value& payload) -> Value {
        return name != "onBeforeBrowse" ||
               payload.get("_url").toString().find("forbidden") == std::string::npos;
    };
    listen(refused, {3, 11});
    ASSERT_TRUE(
        pumpUntil([&] { return refused->has("onBeforeBrowse " + pageUrl("forbidden.html")); }));
    callHost("frame_loadurl", {refused->handle, true, "", pageUrl("other.html")});
    ASSERT_TRUE(loaded(refused, "other.html"));
    EXPECT_FALSE(refused->has("onLoadEnd " + pageUrl("forbidden.html")));
    closeWindow(refused);

    // Served by the host from the folder: a start page that is a link out of it is refused.
    callHost("cef_app_setfilterpath", {rt::Array::of({"/resource/"})});
    // The link sits inside resource/ but points outside it. When the host serves it, the page body
    // must read "refused" instead of the file.
    std::filesystem::create_symlink("/etc/hostname", g_folder / "resource" / "outside.html");
    rt::Ref<RecordingWindow> linked = makeWindow("outside.html");
    listen(linked, {3, 8});
    ASSERT_TRUE(loaded(linked, "outside.html"));
    EXPECT_TRUE(linked->has("onBeforeResourceLoad " + pageUrl("outside.html")));
    EXPECT_EQ(eval(linked, "document.body.textContent").toString(), "refused");
    closeWindow(linked);
    callHost("cef_app_setfilterpath", {rt::Array::of({})});
}

TEST(HostLive, PopupsAndDialogsAskTheWindow) {
    rt::Ref<RecordingWindow> w = makeWindow("other.html");
    // Refuses every popup and makes each confirm answer false; other events get an empty answer.
    w->onEvent = [](const std::string& name, const Value&) -> Value {
        if (name == "onBeforePopup") return false;
        if (name == "onJSConfirm") return false;
        return {};
    };
    listen(w, {3, 7, 14, 15});
    ASSERT_TRUE(loaded(w, "other.html"));
    eval(w, "window.open('side.html', '_blank'); 0");
    ASSERT_TRUE(pumpUntil([&] { return w->has("onBeforePopup " + pageUrl("side.html")); }));
    // The dialogs run from a timer. confirm's answer lands in window.said, which must end up false
    // because onJSConfirm returned false.
    eval(w, "setTimeout(() => { alert('hello'); window.said = confirm('sure?'); }, 0); 0");
    ASSERT_TRUE(pumpUntil([&] { return !eval(w, "window.said").isNull(); }));
    EXPECT_TRUE(w->has("onJSAlert hello"));
    EXPECT_TRUE(w->has("onJSConfirm sure?"));
    EXPECT_FALSE(eval(w, "window.said").toBool());
    closeWindow(w);
}

TEST(HostLive, TasksFromWorkerThreadsRunOnTheLoopThread) {
    rt::Ref<RecordingWindow> w = makeWindow("other.html");
    Value handle = w->handle;
    // 4 threads posting 25 tasks each give 100 tasks. Thread 0 posts payload 5 and the others 0,
    // so exactly 25 payloads of 5 are expected.
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Posting from a thread that is not the loop must succeed; each failure is counted
                // in refused.
                if (!callHost("cef_app_posttask", {handle, t == 0 ? 5 : 0}).toBool()) ++refused;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(pumpUntil([&] { return w->count("on_task") == kThreads * kEach; }));
    int delayed = 0;
    for (const Value& payload : w->taskPayloads) delayed += payload.toInt() == 5;
    EXPECT_EQ(delayed, kEach);
    // The test thread runs inside the host's loop, so this is true there and false on a fresh
    // thread.
    EXPECT_TRUE(callHost("cef_app_currentlyon", {0}).toBool());
    bool onWorker = true;
    std::thread([&] { onWorker = callHost("cef_app_currentlyon", {0}).toBool(); }).join();
    EXPECT_FALSE(onWorker);
    closeWindow(w);
    // A task for a window that is gone is dropped.
    callHost("cef_app_posttask", {handle, 0});
    // Pumps for a while so a task that had not been dropped would have run; the count must stay at
    // 100.
    ml_pump(50, nullptr);
    EXPECT_EQ(w->count("on_task"), kThreads * kEach);
}

TEST(HostLive, SystemMessagesReachHookedWindowsOnly) {
    rt::Ref<RecordingWindow> hooked = makeWindow("other.html");
    rt::Ref<RecordingWindow> plain = makeWindow("other.html");
    // Only the hooked window gets the hook; the plain one serves as the control.
    callHost("window_set_message_hook", {hooked->handle, true});
    std::string name = "cefhx-live-test-" + std::to_string(getpid());
    EXPECT_TRUE(callHost("cef_app_registeinstance", {name}).toBool());
    SingleInstance second;
    // A second claim of the same name fails, and the first instance's hooked window hears of it as
    // "newapp".
    EXPECT_FALSE(second.claim(name, {}));
    ASSERT_TRUE(pumpUntil([&] { return hooked->has("onSystemMessage newapp"); }));
    // The same tray message goes straight to both windows through the loop, yet only the hooked
    // one records it.
    ml_post(static_cast<ml_hwnd>(hooked->handle.toInt()), kTrayMessage, 1, 517);
    ml_post(static_cast<ml_hwnd>(plain->handle.toInt()), kTrayMessage, 1, 517);
    ASSERT_TRUE(pumpUntil([&] { return hooked->has("onSystemMessage tray"); }));
    EXPECT_FALSE(plain->has("onSystemMessage newapp"));
    EXPECT_FALSE(plain->has("onSystemMessage tray"));
    EXPECT_EQ(callHost("cef_app_registerhotkey", {hooked->handle, "boss", 1, 81}).toInt(), -1);
    EXPECT_EQ(callHost("cef_getsystemmetrics", {0}).toInt(), 1920);
    closeWindow(hooked);
    closeWindow(plain);
}

}  // namespace
}  // namespace cefhx::testing

int main(int argc, char** argv) {
    using namespace cefhx::testing;
    ::testing::InitGoogleTest(&argc, argv);
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable array. On failure the program
    // exits with 2 before any browser starts.
    char folder[] = "/tmp/cefhx-live-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    g_folder = folder;
    writePages();
    // The profile lives under the temp folder, so the leftover-process check below can find
    // browser processes by this path.
    setenv("CEFHX_PROFILE_DIR", (g_folder / "profile").c_str(), 1);
    setenv("CEFHX_HEADLESS", "1", 1);
    int result = 1;
    // The tests can only run once the browser is ready, so they run inside this callback on the
    // host's loop. cef_app_quit afterwards lets cef_app_main return.
    rt::Value ready = rt::Function::of("ready", [&](std::span<const rt::Value>) {
        result = RUN_ALL_TESTS();
        callHost("cef_app_quit", {});
        return rt::Value();
    });
    callHost("cef_app_main", {ready, rt::Record::of({{"locale", "en-US"}})});
    // Quit ended the browser: nothing started for this test's profile is left.
    std::vector<int> left = processesMentioning(g_folder.string());
    if (!left.empty()) {
        std::fprintf(stderr, "%zu browser processes outlived quit\n", left.size());
        result = 1;
    }
    std::filesystem::remove_all(g_folder);
    return result;
}
