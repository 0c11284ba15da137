// The download queue on the UI thread: the modules asked for, the rotation over them, the files
// fetched ahead on the file pool and the file results taken in turn.
#include <atomic>
#include <exception>

#include "lobby/download/download_game.h"
#include "lobby/download/file_pool.h"
#include "lobby/download/lobby_values.h"
#include "lobby/download/record_values.h"
#include "lobby/download/safe_path.h"
#include "runtime/thread.h"

namespace {

using download::fileAt;
using download::holds;
using download::text;
using download::textsOf;

}  // namespace

namespace lobby {

// Moves the rotation one module on and starts the next module that is unfinished and still has
// files left, so modules take turns one file at a time. The index wraps: with three modules and
// curDownModuleInx at 2 it becomes 3, then 0, and a start from -1 lands on 0. When no module
// qualifies, the index keeps its advanced value and nothing is started.
void DownloadGame::onDownloading(rt::Value) {
    if (!downloadList) return;
    int32_t count = downloadList->size();
    ++curDownModuleInx;
    if (curDownModuleInx >= count || curDownModuleInx < 0) curDownModuleInx = 0;
    for (int32_t step = 0; step < count; ++step) {
        int32_t i = (curDownModuleInx + step) % count;
        rt::Ref<rt::Record> module = moduleAt(i);
        if (module && module->get("state").toInt() < kModuleFinished &&
            module->get("index").toInt() < module->get("count").toInt()) {
            curDownModuleInx = i;
            downloadModule();
            return;
        }
    }
}

void DownloadGame::onDownItem(rt::Value result) {
    takeFileResult(download::FileResult::of(result));
}

// Applies one file result to its module and then moves the rotation on. Results tagged with an
// older queue are dropped, so downloads still running when newQueue ran change nothing here.
void DownloadGame::takeFileResult(const download::FileResult& result) {
    if (!downloadList || result.queue != queueTag_) return;
    int32_t moduleInx = result.module;
    rt::Ref<rt::Record> module = moduleAt(moduleInx);
    rt::Ref<rt::Record> file = fileAt(module, result.index);
    if (!file) return;
    // A file started ahead by startFile leaves inFlight_ here. If the rotation is not waiting on
    // it yet, its result is parked in early_ and the file is set back to waiting, so
    // downloadModule applies it when the module's turn reaches that file. The freed slot is
    // refilled at once.
    if (inFlight_.erase(file.get()) > 0 && file->get("state").toInt() == kDownloading) {
        if (!awaited(file)) {
            early_[file.get()] = result;
            file->set("state", kWaiting);
            fetchAhead();
            return;
        }
        // The file may have been fetched for another module that needs it too.
        moduleInx = curDownModuleInx;
        module = moduleAt(moduleInx);
    }
    int32_t state = result.state;
    std::string error = result.error;
    file->set("state", state);
    if (state == kWaiting || state == kDownloading) {
        // Every server failed (an error text came back), or the request returned before the
        // last byte: the file failed all the same, so the rotation goes on.
        if (error.empty()) {
            error = state == kWaiting
                        ? "download of " + text(file->get("file")) + " failed"
                        : "download of " + text(file->get("file")) + " ended before its last byte";
        }
        state = kFailed;
    }
    // A failure ends the whole module but puts the file back to waiting, so another module that
    // lists the same record can still fetch it; downloadModule likewise turns a failed file back
    // to waiting before serving it.
    if (state == kFailed) {
        module->set("state", kModuleFinished);
        file->set("state", kWaiting);
        reportError({text(module->get("name")), text(file->get("file")), error});
    } else if (state == kDownloaded || state == kInstalled) {
        // With count 3 and index 2, next is 3, so copyFiles runs for this module before the new
        // index is stored.
        int32_t next = module->get("index").toInt() + 1;
        if (next == module->get("count").toInt()) copyFiles(moduleInx);
        module->set("index", next);
    }
    // Every result, failed or done, ends this module's turn and hands the rotation to the next
    // module.
    onDownloading(rt::Value());
}

// Serves the current file of the module at curDownModuleInx. A file already downloaded or
// installed, or one with a parked early result, is applied without a new download. A file still
// downloading is left for its result to arrive through onDownItem. A missing file record, or any
// exception on the way, finishes the module with the exception's text as its error.
void DownloadGame::downloadModule() {
    rt::Ref<rt::Record> module = moduleAt(curDownModuleInx);
    if (!module) return;
    try {
        int32_t index = module->get("index").toInt();
        rt::Ref<rt::Record> file = fileAt(module, index);
        if (!file)
            throw rt::Exception("module " + text(module->get("name")) + " has no file " +
                                std::to_string(index));
        int32_t state = file->get("state").toInt();
        if (state == kFailed) {
            state = kWaiting;
            file->set("state", state);
        }
        auto early = early_.find(file.get());
        // Results go through applyResult and not straight to takeFileResult: takeFileResult calls
        // onDownloading, which calls back here, and applyResult queues such nested results and
        // drains them in one loop instead of recursing once per already-done file.
        if (state == kWaiting && early != early_.end()) {
            download::FileResult result = early->second;
            early_.erase(early);
            applyResult({queueTag_, curDownModuleInx, index, result.state, result.error});
        } else if (state == kWaiting) {
            startFile(curDownModuleInx, index, file);
        } else if (state == kDownloaded || state == kInstalled) {
            applyResult({queueTag_, curDownModuleInx, index, state, ""});
        }
        // Inside a run of results the files of those still to come are not taken yet.
        if (!applying_) fetchAhead();
    } catch (const std::exception& e) {
        failModule(module, "", e.what());
    }
}

// Ignores its argument and finishes every module. Downloads already started still hand in their
// results, which then park in early_ because no module awaits them.
void DownloadGame::removeDownload(rt::Value) {
    if (!downloadList) return;
    for (const rt::Value& m : downloadList->items()) m.set("state", kModuleFinished);
}

// Queues the module `name` with every server file listed for it or for "@gameall"; the same file
// records are held by updateFiles and by each module that lists them. A name already queued and
// unfinished is skipped. A game the server knows but that has no files is registered at once
// without a queue entry; an unknown one is reported as "reg error".
void DownloadGame::download(std::string name, bool start) {
    if (!downloadList) newQueue();
    for (const rt::Value& m : downloadList->items()) {
        if (text(m.get("name")) == name && m.get("state").toInt() < kModuleFinished) return;
    }
    auto files = rt::make<rt::Array>();
    for (const rt::Value& f : updateFiles->items()) {
        if (holds(f.get("modules"), "@gameall") || holds(f.get("modules"), name)) files->push(f);
    }
    if (files->size() == 0) {
        if (!holds(serverGameList, name)) {
            reportError({name, "", "reg error"});
        } else {
            registerGame(rt::Record::of({{"name", name},
                                         {"downloads", rt::make<rt::Array>()},
                                         {"index", 0},
                                         {"state", kModuleActive},
                                         {"count", 0}}));
        }
    } else {
        downloadList->push(rt::Record::of({{"name", name},
                                           {"downloads", files},
                                           {"index", 0},
                                           {"state", kModuleActive},
                                           {"count", files->size()}}));
    }
    if (start) {
        // -1 so that the increment in onDownloading lands on the first module.
        curDownModuleInx = -1;
        onDownloading(rt::Value());
    }
}

// Queues each named game. When nothing is active, a list of finished modules is cleared and
// replaced by a fresh queue, and only the last name starts the rotation. When a module is active,
// new names are appended and the running rotation reaches them.
void DownloadGame::downloadGames(rt::Value names) {
    std::vector<std::string> list = textsOf(names);
    if (list.empty()) return;
    if (!downloadList) newQueue();
    bool active = false;
    for (const rt::Value& m : downloadList->items()) {
        if (m.get("state").toInt() < kModuleFinished) active = true;
    }
    if (!active && downloadList->size() > 0) {
        clearDownList();
        newQueue();
    }
    for (size_t i = 0; i < list.size(); ++i) download(list[i], !active && i + 1 == list.size());
}

void DownloadGame::newQueue() {
    // The counter is static, so tags stay distinct across engines and successive queues in this
    // process.
    static std::atomic<int32_t> lastTag{0};
    // Downloads still running belong to the old queue: their files wait again in the new one.
    for (const auto& [key, file] : inFlight_) {
        if (file->get("state").toInt() == kDownloading) file->set("state", kWaiting);
    }
    inFlight_.clear();
    early_.clear();
    downloadList = rt::make<rt::Array>();
    queueTag_ = ++lastTag;
    if (!progressList.exists()) progressList.create();
}

rt::Ref<rt::Record> DownloadGame::moduleAt(int32_t index) const {
    return downloadList ? downloadList->get(index).asRecord() : nullptr;
}

void DownloadGame::failModule(const rt::Ref<rt::Record>& module, const std::string& file,
                              const std::string& error) {
    module->set("state", kModuleFinished);
    reportError({text(module->get("name")), file, error});
}

// ver starts at the last entry of vers, or -1 when the file lists none. The pool job first queues
// the message on its own thread and then calls downloadItem by name, which reads that message
// back. inFlight_ is keyed by the raw record pointer and also holds the Ref to the record.
void DownloadGame::startFile(int32_t module, int32_t index, const rt::Ref<rt::Record>& file) {
    download::FileJobMessage message;
    message.queue = queueTag_;
    message.module = module;
    message.index = index;
    message.state = kWaiting;
    message.file = text(file->get("file"));
    message.vers = textsOf(file->get("vers"));
    message.ver = static_cast<int32_t>(message.vers.size()) - 1;
    message.server = download::LobbyValues::updateServerUrl();
    message.stagingRoot = download::LobbyValues::updateLocalRoot();
    message.md5 = text(file->get("md5"));
    rt::Value job = message.record();
    rt::Ref<DownloadGame> self(this);
    download::FilePool::shared().run([self, job] {
        rt::Thread::current()->sendMessage(job);
        rt::Value(self).callMember("downloadItem", {});
    });
    file->set("state", kDownloading);
    inFlight_[file.get()] = file;
}

// Starts waiting files ahead of the rotation until kFilesInFlight downloads run, beginning at the
// current module's current file and wrapping over the other modules. Files with a parked result
// are not fetched again. Files whose path is refused here are skipped, but downloadModule still
// starts them on their turn, and the worker then reports the refusal.
void DownloadGame::fetchAhead() {
    if (!downloadList || downloadList->size() == 0) return;
    int32_t count = downloadList->size();
    int32_t first = curDownModuleInx >= 0 && curDownModuleInx < count ? curDownModuleInx : 0;
    for (int32_t step = 0; step < count && inFlight_.size() < kFilesInFlight; ++step) {
        int32_t m = (first + step) % count;
        rt::Ref<rt::Record> module = moduleAt(m);
        if (!module || module->get("state").toInt() >= kModuleFinished) continue;
        int32_t files = module->get("count").toInt();
        for (int32_t i = module->get("index").toInt();
             i < files && inFlight_.size() < kFilesInFlight; ++i) {
            rt::Ref<rt::Record> file = fileAt(module, i);
            if (!file || file->get("state").toInt() != kWaiting) continue;
            if (early_.count(file.get()) == 0 &&
                download::isSafeGamePath(text(file->get("file")))) {
                startFile(m, i, file);
            }
        }
    }
}

// True only for the file the rotation now waits on: the current file of the current unfinished
// module.
bool DownloadGame::awaited(const rt::Ref<rt::Record>& file) const {
    rt::Ref<rt::Record> module = moduleAt(curDownModuleInx);
    return module && module->get("state").toInt() < kModuleFinished &&
           fileAt(module, module->get("index").toInt()).get() == file.get();
}

// Applies results one at a time. A call made while results are being applied only queues its
// result for the running loop. If one result throws, the queue is emptied and the flag cleared, so
// later calls start afresh. fetchAhead runs once, after the whole run.
void DownloadGame::applyResult(const download::FileResult& result) {
    pendingResults_.push_back(result);
    if (applying_) return;
    applying_ = true;
    try {
        while (!pendingResults_.empty()) {
            download::FileResult next = std::move(pendingResults_.front());
            pendingResults_.pop_front();
            takeFileResult(next);
        }
    } catch (...) {
        applying_ = false;
        pendingResults_.clear();
        throw;
    }
    applying_ = false;
    fetchAhead();
}

}  // namespace lobby
