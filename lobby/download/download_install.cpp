// A finished module put into place on the UI thread: the copy worker started and its result
// taken, the module recorded in the local game file list and the user settings, and a dropped
// queue's staged copies removed.
#include <exception>

#include "lobby/download/download_game.h"
#include "lobby/download/game_file_lists.h"
#include "lobby/download/game_folder.h"
#include "lobby/download/lobby_values.h"
#include "lobby/download/record_values.h"
#include "lobby/download/safe_path.h"
#include "runtime/file.h"
#include "runtime/file_system.h"
#include "runtime/strings.h"
#include "runtime/trace.h"

namespace {

using download::text;
using download::textsOf;

}  // namespace

namespace lobby {

std::string DownloadGame::getFileMd5(std::string path) {
    // The local list is read on first use and kept in localList. Later calls, and registerGame's
    // updates, work on the copy in memory.
    if (!localList) localList = readLocalList();
    rt::Ref<rt::Record> entry = localList->get(path).asRecord();
    // A path not in the local list gives an empty digest.
    return entry ? text(entry->get("md5")) : std::string();
}

rt::Ref<rt::Record> DownloadGame::readLocalList() {
    const std::string listPath = download::LobbyValues::appPath() + "update.ini";
    // A missing list counts as an empty one, not as an error.
    if (!rt::FileSystem::exists(listPath)) return rt::make<rt::Record>();
    try {
        return download::parseLocalList(rt::File::getContent(listPath));
    } catch (const std::exception& e) {
        // Kept for the user to look at; the files it named are checked against the server again.
        const std::string aside = listPath + ".unreadable";
        // The file is renamed, so the next read starts empty instead of failing again on the same
        // text.
        rt::FileSystem::rename(listPath, aside);
        RT_TRACE(std::string("the local game file list is unreadable (") + e.what() +
                 "); kept as " + aside + ", starting from an empty list");
        return rt::make<rt::Record>();
    }
}

void DownloadGame::onCopyResult(rt::Value result) {
    takeCopyResult(download::CopyResult::of(result));
}

void DownloadGame::takeCopyResult(const download::CopyResult& result) {
    // A result that arrives after its queue was dropped, or that carries another queue's tag, is
    // ignored.
    if (!downloadList || result.queue != queueTag_) return;
    rt::Ref<rt::Record> module = moduleAt(result.module);
    // An index outside the queue is also ignored.
    if (!module) return;
    if (result.error) {
        // A copy failure ends the module without naming a file.
        failModule(module, "", *result.error);
        return;
    }
    registerGame(module);
}

void DownloadGame::clearDownList() {
    if (!downloadList) return;
    for (const rt::Value& m : downloadList->items()) {
        // Nothing is cleared while any module is still below kModuleFinished.
        if (m.get("state").toInt() < kModuleFinished) return;
    }
    std::string staging = download::LobbyValues::updateLocalRoot();
    for (const rt::Value& f : updateFiles->items()) {
        std::string file = text(f.get("file"));
        // Only records past kDownloaded (failed or installed) have their staged copy removed, and
        // paths that fail the game-path check are never touched.
        if (f.get("state").toInt() <= kDownloaded || !download::isSafeGamePath(file)) continue;
        try {
            // Never through a link: the staged copy is removed in its own folder only.
            download::GameFileFolder staged =
                download::openGameFileFolder(download::LobbyValues::appPath(), staging, file,
                                             morvick::HeldFolder::Missing::Fail);
            download::checked(staged.folder.remove(staged.name));
        } catch (const std::exception& e) {
            RT_TRACE(e.what());
        }
    }
    downloadList = nullptr;
    if (updateState == 1) updateState = 0;
    curDownModuleInx = -1;
    progressList.drop();
}

void DownloadGame::registerGame(rt::Value moduleValue) {
    rt::Ref<rt::Record> module = moduleValue.asRecord();
    if (!module) return;
    std::string name = text(module->get("name"));
    try {
        rt::Ref<rt::Array> files = module->get("downloads").asArray();
        if (files && files->size() > 0) {
            // Called only to load localList before it is updated.
            getFileMd5("");
            for (const rt::Value& f : files->items()) {
                if (f.get("state").toInt() != kDownloaded) continue;
                localList->set(text(f.get("file")),
                               rt::Record::of({{"md5", f.get("md5")},
                                               {"dep", rt::join(textsOf(f.get("modules")), ",")}}));
            }
            // The whole list is rewritten before the game is added to the user settings. Any
            // exception in these steps fails the module with "reg error".
            rt::File::replaceContent(download::LobbyValues::appPath() + "update.ini",
                                     download::localListText(*localList));
            download::LobbyValues::addGameToUserSet(name);
            for (const rt::Value& f : files->items()) {
                // Files are marked installed only after the list and the settings have been
                // written.
                if (f.get("state").toInt() == kDownloaded) f.set("state", kInstalled);
            }
            module->set("state", kModuleInstalled);
        } else {
            // A module with no files to download is marked finished and still recorded as
            // installed.
            module->set("state", kModuleFinished);
            download::LobbyValues::addGameToUserSet(name);
        }
        onInstallOk(name);
    } catch (const std::exception& e) {
        RT_TRACE(e.what());
        failModule(module, "", "reg error");
    }
}

void DownloadGame::copyFiles(int32_t index) {
    rt::Ref<rt::Record> module = moduleAt(index);
    if (!module) return;
    try {
        std::vector<std::string> files;
        if (rt::Ref<rt::Array> downloads = module->get("downloads").asArray()) {
            for (const rt::Value& f : downloads->items()) {
                // Only downloaded files are copied. The job carries the current queue's tag, so
                // takeCopyResult drops the result if the queue has changed by the time it arrives.
                if (f.get("state").toInt() == kDownloaded) files.push_back(text(f.get("file")));
            }
        }
        download::CopyJob job{queueTag_, index, files, download::LobbyValues::updateLocalRoot(),
                              download::LobbyValues::installRoot()};
        startWorker("copyFilesThread", job.record());
    } catch (const std::exception& e) {
        failModule(module, "", e.what());
    }
}

}  // namespace lobby
