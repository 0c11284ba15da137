/*
 * Implements the recording window that tests hand to the host, and helpers a test needs around it.
 * The class description routes each host callback by name to a lambda that appends a string to
 * `calls` and, where the test set one, asks its onCall, onEvent, onSystem or onClose hook for the
 * answer. callHost binds each host primitive once per name and argument count. pumpUntil drives
 * the message loop until a condition holds. processesMentioning scans /proc command lines.
 */
#include "platform/cefhx/test_window.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/msgloop/msgloop.h"
#include "runtime/class_builder.h"

namespace cefhx::testing {

// Counts exact matches only: with calls {"on_size", "on_size", "on_close"}, count("on_size") is 2
// and count("on_") is 0; indexOf is the one that matches prefixes.
int RecordingWindow::count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
}

int RecordingWindow::indexOf(const std::string& prefix) const {
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

const rt::ClassInfo& RecordingWindow::staticClassInfo() {
    using Args = std::span<const rt::Value>;
    // An argument the host did not pass reads as a default Value instead of going out of range.
    auto arg = [](Args a, size_t i) { return i < a.size() ? a[i] : rt::Value(); };
    // A handler that only records its own name and answers true, for callbacks a test merely
    // checks were made.
    auto plain = [](const char* name) {
        return [name](RecordingWindow& w, Args) -> rt::Value {
            w.calls.push_back(name);
            return true;
        };
    };
    // A function-local static, built on the first call and shared by every RecordingWindow.
    static const rt::ClassInfo& info =
        rt::ClassBuilder<RecordingWindow>("cefhx.test.RecordingWindow")
            .field("url", &RecordingWindow::url)
            .method("on_create",
                    [arg](RecordingWindow& w, Args a) {
                        w.handle = arg(a, 0);
                        w.calls.push_back("on_create");
                        return rt::Value();
                    })
            .method("on_close",
                    [](RecordingWindow& w, Args) {
                        w.calls.push_back("on_close");
                        // The hook runs before the answer is read, so it can change allowClose and
                        // decide this very close.
                        if (w.onClose) w.onClose();
                        return rt::Value(w.allowClose);
                    })
            .method("on_destroy", plain("on_destroy"))
            .method("on_size", plain("on_size"))
            .method("on_restore", plain("on_restore"))
            .method("on_maximize", plain("on_maximize"))
            .method("on_minimize", plain("on_minimize"))
            .method("on_fullscreen", plain("on_fullscreen"))
            .method("on_jscall",
                    [arg](RecordingWindow& w, Args a) {
                        std::string name(arg(a, 0).str());
                        w.calls.push_back("on_jscall " + name);
                        std::vector<std::string> documents;
                        if (rt::Ref<rt::Array> list = arg(a, 2).asArray()) {
                            for (const rt::Value& d : list->items())
                                documents.push_back(d.toString());
                        }
                        // One entry is pushed to callers and to callerDocuments on every call,
                        // empty when the host named no document, so both stay index for index with
                        // the "on_jscall" entries.
                        w.callers.push_back(documents.empty() ? std::string() : documents[0]);
                        w.callerDocuments.push_back(std::move(documents));
                        return w.onCall ? w.onCall(name, arg(a, 1).asArray()) : rt::Value();
                    })
            .method("onBrowserEvent",
                    [arg](RecordingWindow& w, Args a) {
                        std::string name(arg(a, 0).str());
                        rt::Value payload = arg(a, 1);
                        if (name == "on_task") {
                            w.calls.push_back("on_task");
                            w.taskPayloads.push_back(payload);
                            return rt::Value();
                        }
                        std::string url = payload.isString()
                                              ? std::string(payload.str())
                                              : std::string(payload.get("_url").str());
                        w.calls.push_back(url.empty() ? name : name + " " + url);
                        return w.onEvent ? w.onEvent(name, payload) : rt::Value();
                    })
            .method("onSystemMessage",
                    [arg](RecordingWindow& w, Args a) {
                        std::string kind(arg(a, 0).str());
                        w.calls.push_back("onSystemMessage " + kind);
                        if (w.onSystem) w.onSystem(kind, arg(a, 1));
                        // Answers true whatever the onSystem hook does.
                        return rt::Value(true);
                    })
            .constructor()
            .build();
    return info;
}

rt::Value callHost(const std::string& name, std::initializer_list<rt::Value> args) {
    static std::mutex mutex;
    static std::map<std::string, rt::Primitive> bound;
    // Keyed by name and argument count: callHost("x", {a}) and callHost("x", {a, b}) bind "x/1"
    // and "x/2" separately.
    std::string key = name + "/" + std::to_string(args.size());
    rt::Primitive primitive;
    {
        // Worker threads post tasks through here too.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = bound.find(key);
        if (it == bound.end()) {
            it =
                bound
                    .emplace(key, rt::Primitive::load("cefhx", name, static_cast<int>(args.size())))
                    .first;
        }
        // Taken out under the lock, so the call below runs without holding it.
        primitive = it->second;
    }
    return primitive.call(std::span<const rt::Value>(args.begin(), args.size()));
}

bool pumpUntil(const std::function<bool()>& done, int deadlineMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    // done() is checked before the deadline, so a condition that already holds answers true even
    // with a deadline of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ml_pump(20, nullptr);
    }
    return true;
}

std::vector<int> processesMentioning(const std::string& text) {
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only all-digit names are processes: "self" leaves end on 's' and is skipped, as is this
        // test's own process.
        if (*end != '\0' || pid == getpid()) continue;
        // A process may end while it is read: the stream then stops short instead of throwing.
        std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
        std::ostringstream read;
        // The command line's arguments are separated by NUL bytes, so `text` is searched for as a
        // plain substring within any one of them.
        read << in.rdbuf();
        const std::string cmdline = read.str();
        // A zombie has an empty command line and is no process left running.
        if (cmdline.find(text) != std::string::npos) found.push_back(static_cast<int>(pid));
    }
    closedir(proc);
    return found;
}

}  // namespace cefhx::testing
