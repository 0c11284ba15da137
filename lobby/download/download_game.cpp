#include "lobby/download/download_game.h"

#include <exception>

#include "lobby/bindings/cef/cef_browser.h"
#include "lobby/bindings/cef/cef_frame.h"
#include "lobby/bindings/cef/cef_window.h"
#include "lobby/download/game_file_lists.h"
#include "lobby/download/game_folder.h"
#include "lobby/download/lobby_values.h"
#include "lobby/download/record_values.h"
#include "runtime/class_builder.h"
#include "runtime/file_system.h"
#include "runtime/thread.h"
#include "runtime/trace.h"

namespace {

using download::arrayOf;
using download::holds;
using download::text;

}  // namespace

namespace lobby {

download::ProgressList DownloadGame::progressList;
rt::Primitive DownloadGame::plug_create;
rt::Primitive DownloadGame::plug_downloadgame;
rt::Primitive DownloadGame::plug_destroy;

void DownloadGame::initStatics() {
    plug_create = rt::Primitive::load("DownLoadGame", "plug_create", 1);
    plug_downloadgame = rt::Primitive::load("DownLoadGame", "plug_downloadgame", 4);
    plug_destroy = rt::Primitive::load("DownLoadGame", "plug_destroy", 1);
}

void DownloadGame::construct() {
    packageFiles = rt::make<rt::Record>();
    curDownModuleInx = -1;
    serverGameList = rt::make<rt::Array>();
    localList = nullptr;
    serverVerEndInx = 0;
    updateState = 0;
    updateFiles = rt::make<rt::Array>();
    downloadList = nullptr;
    gamePlug = plug_create(rt::Ref<DownloadGame>(this));
    if (gamePlug.isNull()) RT_TRACE("plug create error!");
}

void DownloadGame::onDestroy() {
    RT_TRACE("destroy download");
    if (!gamePlug.isNull()) plug_destroy(gamePlug);
    gamePlug = rt::Value();
}

void DownloadGame::onInstallOk(std::optional<std::string> name) {
    callPage("onInstallOk", rt::Array::of({rt::Value(name.value_or(""))}));
}

void DownloadGame::onDownloadStart(rt::Value data) {
    if (!progressList.exists()) progressList.create();
    if (data.isNull() && updateState == 2) {
        callPage("onDownloadStart", rt::Value());
        return;
    }
    std::vector<download::ServerEntry> entries;
    try {
        entries = download::parseServerList(text(data));
    } catch (const std::exception& e) {
        reportError({"@ini", "", std::string("bad server list: ") + e.what()});
        return;
    }
    listFetch_ = ListFetch::Idle;
    std::string root = download::LobbyValues::installRoot();
    rt::Ref<rt::Array> versions = download::LobbyValues::versions();
    rt::Ref<rt::Array> fileLists = download::LobbyValues::versionFileList();
    for (const download::ServerEntry& entry : entries) {
        for (const std::string& name : entry.modules) {
            if (!holds(serverGameList, name)) serverGameList->push(rt::Value(name));
        }
        std::string recorded = getFileMd5(entry.file);
        bool missing = !rt::FileSystem::exists(root + entry.file);
        if (!missing && recorded == entry.md5) continue;
        updateFiles->push(rt::Record::of(
            {{"file", entry.file},
             {"state", kWaiting},
             {"modules", arrayOf(entry.modules)},
             {"md5", entry.md5},
             {"vers", download::candidateVersions(entry.file, versions.get(), fileLists.get())}}));
    }
    if (updateFiles->size() > 0) {
        // Made below the installation without following a link; a staging folder that is one
        // is left alone (each file's download then fails naming it).
        try {
            download::openBelowInstallation(download::LobbyValues::appPath(),
                                            download::LobbyValues::updateLocalRoot(),
                                            morvick::HeldFolder::Missing::Create);
        } catch (const std::exception& e) {
            RT_TRACE(e.what());
        }
    }
    updateState = 2;
    callPage("onDownloadStart", rt::Value());
}

void DownloadGame::onDownloadError(rt::Value error) {
    RT_TRACE(error);
    if (listFetch_ == ListFetch::Running && text(error.get("name")) == "@ini") {
        listFetch_ = ListFetch::Failed;
    }
    callPage("onDownloadError",
             rt::Array::of({error.get("name"), error.get("file"), error.get("msg")}));
}

void DownloadGame::toDownload(rt::Value) {
    if (!downloadList) newQueue();
    rt::Ref<rt::Array> versions = download::LobbyValues::versions();
    bool haveVersions = versions && versions->size() > 0;
    bool again = updateState == 1 && (listFetch_ == ListFetch::Failed ||
                                      (listFetch_ == ListFetch::NoVersions && haveVersions));
    if (updateState == 0 || again) {
        updateState = 1;
        if (haveVersions) {
            serverVerEndInx = versions->size() - 1;
            listFetch_ = ListFetch::Running;
            try {
                download::ListJob job{download::LobbyValues::updateServerUrl(),
                                      "/" + download::LobbyValues::serverVerPath() + "/update.ini"};
                startWorker("getServerUpdateIni", job.record());
            } catch (...) {
                listFetch_ = ListFetch::Failed;
                throw;
            }
        } else {
            listFetch_ = ListFetch::NoVersions;
            reportError({"@ini", "", "no init"});
        }
    } else if (updateState == 2) {
        onDownloadStart(rt::Value());
    }
}

void DownloadGame::downloadFinish(std::string name) {
    download::LobbyValues::addGameToUserSet(name);
    onInstallOk(name);
    RT_TRACE(name);
}

void DownloadGame::downloadClient(std::string a, std::string b) {
    std::string url = download::LobbyValues::configValue("download_url");
    if (gamePlug.isNull()) return;
    plug_downloadgame(gamePlug, url, a, b);
}

rt::Value DownloadGame::getDownloadInfos() {
    if (!progressList.exists()) return rt::Value();
    auto answer = rt::make<rt::Array>();
    while (std::optional<download::ProgressSnapshot> s = progressList.take()) {
        if (s->queue != queueTag_ || !downloadList) continue;
        rt::Ref<rt::Record> module = moduleAt(s->module);
        if (!module) continue;
        int32_t count = module->get("count").toInt();
        double done = s->progress * 0.01 + s->index;
        double overall = done > 0 && count > 0 ? done / count * 100 : 0;
        rt::Ref<rt::Record> record;
        for (const rt::Value& r : answer->items()) {
            if (r.get("module").toInt() == s->module) record = r.asRecord();
        }
        if (!record) {
            answer->push(rt::Record::of({{"module", s->module},
                                         {"name", module->get("name")},
                                         {"progress", overall},
                                         {"speed", s->speed},
                                         {"cur", static_cast<double>(s->index)},
                                         {"end", count}}));
        } else {
            record->set("progress", overall);
            record->set("speed", s->speed);
            record->set("cur", static_cast<double>(s->index));
        }
    }
    return answer->size() > 0 ? rt::Value(answer) : rt::Value();
}

int32_t DownloadGame::indexOf(rt::Value array, rt::Value value) {
    if (rt::Ref<rt::Array> a = array.asArray()) {
        for (int32_t i = 0; i < a->size(); ++i) {
            if (a->get(i) == value) return i;
        }
    }
    return -1;
}

void DownloadGame::reportError(const download::DownloadError& error) {
    onDownloadError(error.record());
}

void DownloadGame::callPage(const char* function, rt::Value args) {
    rt::Ref<cef::CefWindow> window = download::LobbyValues::lobbyWindow();
    rt::Ref<cef::CefBrowser> browser = window ? window->get_cefBrowser() : nullptr;
    rt::Ref<cef::CefFrame> frame = browser ? browser->getMainFrame() : nullptr;
    if (frame) frame->invokeJsFunc(std::string(function), std::move(args));
}

void DownloadGame::startWorker(const char* body, rt::Value message) {
    rt::Ref<DownloadGame> self(this);
    std::string member(body);
    rt::Ref<rt::Thread> thread =
        rt::Thread::create([self, member] { rt::Value(self).callMember(member, {}); });
    thread->sendMessage(std::move(message));
}

const rt::ClassInfo& DownloadGame::staticClassInfo() {
    using D = DownloadGame;
    static const rt::ClassInfo& info =
        rt::ClassBuilder<D>("DownloadGame")
            .field("package_files", &D::packageFiles)
            .fields(RT_NAMED(D, curDownModuleInx, serverGameList, localList, serverVerEndInx,
                             updateState, updateFiles, downloadList, gamePlug))
            .method("OnDestroy", &D::onDestroy)
            .methods(RT_NAMED(D, onInstallOk, onDownloadStart, onDownloading, onDownloadError,
                              getServerUpdateIni, getFileMd5, onCopyResult, copyFilesThread,
                              onDownItem, downloadItem, downloadModule, clearDownList,
                              removeDownload, registerGame, copyFiles, download, downloadGames,
                              toDownload))
            .method("DownLoadFinish", &D::downloadFinish)
            .method("DownloadClient", &D::downloadClient)
            .method("getDownloadInfos", &D::getDownloadInfos)
            .staticFields(RT_NAMED(D, plug_create, plug_downloadgame, plug_destroy))
            .staticMethods(RT_NAMED(D, initStatics, createDir, indexOf))
            .constructor(&D::construct)
            .build();
    return info;
}

RT_REGISTER_CLASS(DownloadGame);

}  // namespace lobby
