// The worker bodies of the download engine: each runs on a thread of its own, reads one message
// from its thread queue, touches no field of the engine and posts its result to the UI thread as
// a task through the lobby window.
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lobby/bindings/cef/task.h"
#include "lobby/download/atomic_file.h"
#include "lobby/download/download_game.h"
#include "lobby/download/file_job.h"
#include "lobby/download/file_pool.h"
#include "lobby/download/game_folder.h"
#include "lobby/download/lobby_values.h"
#include "lobby/download/safe_path.h"
#include "lobby/download/worker_messages.h"
#include "runtime/create.h"
#include "runtime/function.h"
#include "runtime/http.h"
#include "runtime/strings.h"
#include "runtime/thread.h"
#include "runtime/trace.h"

namespace lobby {
class DownloadGame;
}

namespace {

using lobby::DownloadGame;

// Hands a worker's result to the UI thread: the task carries `take`, which gives the result to
// the engine there; the call is named after the member that takes such a result by name.
void post(DownloadGame& engine, const std::string& name, std::function<void(DownloadGame&)> take) {
    rt::Ref<DownloadGame> self(&engine);
    auto call = rt::Function::of(name, [self, take = std::move(take)](std::span<const rt::Value>) {
        take(*self);
        return rt::Value();
    });
    rt::Ref<cef::Task> task = rt::create<cef::Task>(rt::Value(call), rt::Value());
    rt::Ref<cef::CefWindow> window = download::LobbyValues::lobbyWindow();
    if (!window) {
        RT_TRACE("no lobby window to hand the result of " + name + " to");
        return;
    }
    window->runTask(task, 0);
}

}  // namespace

namespace lobby {

void DownloadGame::getServerUpdateIni() {
    rt::Value message = rt::Thread::readMessage(true);
    auto fail = [this](const std::string& error) {
        post(*this, "onDownloadError", [error](DownloadGame& engine) {
            engine.reportError({"@ini", "", error});
        });
    };
    try {
        download::ListJob job = download::ListJob::of(message);
        std::vector<std::string> servers = rt::split(job.server, "|");
        std::string etag = download::LobbyValues::httpEtag();
        size_t server = 0;
        int retry = 0;
        for (;;) {
            std::optional<std::string> body;
            std::string failure;
            rt::Http http(servers[server] + job.path + etag);
            http.setConnectionTimeout(0);
            http.onData = [&](const std::string& data) { body = data; };
            http.onError = [&](const std::string& error) { failure = error; };
            http.request();
            if (body) {
                post(*this, "onDownloadStart",
                     [text = *body](DownloadGame& engine) { engine.onDownloadStart(text); });
                return;
            }
            RT_TRACE(failure);
            if (retry > 2) {
                retry = 0;
                if (server + 1 >= servers.size()) {
                    fail(failure);
                    return;
                }
                ++server;
            } else {
                ++retry;
            }
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void DownloadGame::downloadItem() {
    download::FileJobMessage job = download::FileJobMessage::of(rt::Thread::readMessage(true));
    download::ProgressRecord record;
    record.queue = job.queue;
    record.module = job.module;
    record.index = job.index;
    record.state = job.state;
    std::string error;
    try {
        if (!download::isSafeGamePath(job.file)) {
            record.state = kFailed;
            error = "refused game file path " + job.file + ": it leaves the installation folder";
        } else if (record.state == kWaiting) {
            download::FileJob::Settings settings;
            settings.servers = rt::split(job.server, "|");
            settings.vers = job.vers;
            settings.ver = job.ver;
            settings.file = job.file;
            settings.etag = download::LobbyValues::httpEtag();
            settings.md5 = job.md5;
            settings.connections = download::FilePool::connections();
            // The staged file's folders are made as createDir makes them, and neither the
            // staging folder nor any folder below it may be a link.
            download::GameFileFolder target =
                download::openGameFileFolder(download::LobbyValues::appPath(), job.stagingRoot,
                                             job.file, morvick::HeldFolder::Missing::Create);
            download::FileJob fileJob(std::move(settings), std::move(target), record, progressList);
            fileJob.run();
            error = fileJob.error();
        }
    } catch (const std::exception& e) {
        record.state = kFailed;
        record.progress = 0;
        error = e.what();
    }
    download::FileResult result{record.queue, record.module, record.index, record.state, error};
    post(*this, "onDownItem", [result](DownloadGame& engine) { engine.takeFileResult(result); });
}

void DownloadGame::copyFilesThread() {
    download::CopyJob job = download::CopyJob::of(rt::Thread::readMessage(true));
    download::CopyResult result{job.queue, job.module, std::nullopt};
    try {
        // Every file is copied beside its place first and all take their places after one
        // flush, so a crash leaves each installed file old or new, never torn. No link below
        // the installation is followed on either side.
        download::FileSetReplacement replacement(download::LobbyValues::appPath(), job.installRoot);
        for (const std::string& file : job.files) {
            if (!download::isSafeGamePath(file)) {
                throw rt::Exception("refused game file path " + file +
                                    ": it leaves the installation folder");
            }
            replacement.copy(job.stagingRoot, file);
        }
        replacement.commit();
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    post(*this, "onCopyResult", [result](DownloadGame& engine) { engine.takeCopyResult(result); });
}

void DownloadGame::createDir(const std::string& base, const std::string& path) {
    download::openGameFileFolder(base, base, path, morvick::HeldFolder::Missing::Create);
}

}  // namespace lobby
