// The engine with its workers against a loopback server: fetching the server list, queueing,
// downloading with version fall-back and retries, copying into place and registering.
#include "lobby/download/download_game.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lobby/app/download_settings.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/version_check.h"
#include "lobby/download/engine_test_support.h"
#include "platform/msgloop/msgloop.h"
#include "runtime/file.h"
#include "runtime/md5.h"
#include "runtime/strings.h"
#include "tools/testhttp/server.h"

namespace lobby {
namespace {

using Strings = std::vector<std::string>;

// A file the test server publishes: its path in the server list's backslash form, the text of its
// dep attribute, and the body whose MD5 digest the list gives.
struct GameFile {
    std::string path;  // "\"-separated
    std::string modules;
    std::string body;
};

// Each test gets its own loopback server, so request counts and faults set in one test never reach
// another.
class DownloadRoadTest : public testing::EngineTest {
protected:
    // The engine's update server is this loopback server's root, so every list and file request of
    // the engine lands in `server`.
    DownloadRoadTest() { versionCheck().updateServerUrl = server.url(""); }

    // Publishes the files in version `version` and lists them in the server list.
    void publish(const std::vector<GameFile>& files, const std::string& version = "1_0_1") {
        // The list is built as one `<f dep=… md5=…>path</f>` element per file, with the digest
        // taken from the body that is served.
        std::string list;
        for (const GameFile& f : files) {
            list += "<f dep=\"" + f.modules + "\" md5=\"" + rt::md5Hex(f.body) + "\">" + f.path +
                    "</f>";
            // The body is served under the given version with slashes, e.g. "\fish\a.dll" in
            // "1_0_0" at "/1_0_0/fish/a.dll".
            server.addFile("/" + version + rt::replaceAll(f.path, "\\", "/"), f.body);
        }
        // The list itself is always served under 1_0_1. Files published under an older version are
        // therefore listed as newest but present only in that older folder, which the fall-back
        // test relies on.
        server.addFile("/1_0_1/update.ini", list);
        // Kept so a second engine can be handed the very same list through onDownloadStart.
        listText = list;
    }

    // The URL of a listed file in the newest version, e.g. "\fish\b" gives "/1_0_1/fish/b".
    std::string listPath(const std::string& path) const {
        return "/1_0_1" + rt::replaceAll(path, "\\", "/");
    }

    void fetchList() {
        // An empty argument starts the server list's fetch.
        engine->toDownload("");
        // A reported error also ends the wait, so a list that never arrives does not block the
        // test here.
        runUntil([this] { return engine->updateState == 2 || !errors().empty(); });
    }

    // Queues the games and waits until every module of the queue is finished or installed. A
    // failed module also ends at kModuleFinished, as the retry test checks.
    void downloadAndWait(std::initializer_list<const char*> games) {
        engine->downloadGames(names(games));
        runUntil([this] {
            for (const rt::Value& m : engine->downloadList->items()) {
                if (m.get("state").toInt() < DownloadGame::kModuleFinished) return false;
            }
            return true;
        });
    }

    std::string installedText(const std::string& relative) const {
        return rt::File::getContent(installPaths().appPath + relative);
    }

    unsigned installedMode(const std::string& relative) const {
        // A zeroed stat buffer, so a failed stat (flagged with the path) yields mode 0 instead of
        // garbage.
        struct stat st {};
        EXPECT_EQ(::stat((installPaths().appPath + relative).c_str(), &st), 0) << relative;
        // Only the permission, set-id and sticky bits are kept, so results compare directly with
        // values such as 0755.
        return st.st_mode & 07777;
    }

    // Starts an installed program as a game plug-in starts its game and answers its exit code.
    int runInstalled(const std::string& relative) {
        EXPECT_EQ(ml_init(), ML_OK);
        ml_process* process = nullptr;
        // -1000 is returned when the start fails, a value no expected exit code in these tests
        // equals.
        int code = -1000;
        // The path is quoted so that spaces in the installation folder stay inside one argument.
        if (ml_process_start(("\"" + installPaths().appPath + relative + "\"").c_str(), &process) ==
            ML_OK) {
            EXPECT_EQ(ml_process_wait(process, -1), ML_OK);
            EXPECT_EQ(ml_process_exit_code(process, &code), ML_OK);
            ml_process_close(process);
        } else {
            ADD_FAILURE() << ml_last_error();
        }
        ml_shutdown();
        return code;
    }

    testhttp::Server server;
    std::string listText;
};

TEST_F(DownloadRoadTest, AGameIsDownloadedCopiedIntoPlaceAndRecorded) {
    publish({{"\\fish\\data\\a.dll", "fish", "fish library"},
             {"\\common.dat", "@gameall", "shared"},
             {"\\poker\\b.dll", "poker", "poker library"}});
    fetchList();
    // The page is told the list is in exactly once.
    EXPECT_EQ(pageCallCount("onDownloadStart"), 1);
    // Nothing is installed yet, so all three listed files need a download.
    EXPECT_EQ(engine->updateFiles->size(), 3);

    downloadAndWait({"fish"});
    EXPECT_TRUE(installed("fish"));
    EXPECT_EQ(installedText("fish/data/a.dll"), "fish library");
    EXPECT_EQ(installedText("common.dat"), "shared");
    // Only files whose dep names fish, plus the shared one, are installed.
    EXPECT_FALSE(rt::FileSystem::exists(installPaths().appPath + "poker"));
    EXPECT_EQ(Config::installedGames(), Strings{"fish"});
    // The local list records only installed files, in its own form with md5 before dep.
    EXPECT_EQ(installedText("update.ini"), "<f md5=\"" + rt::md5Hex("shared") +
                                               "\" dep=\"@gameall\">\\common.dat</f>"
                                               "<f md5=\"" +
                                               rt::md5Hex("fish library") +
                                               "\" dep=\"fish\">\\fish\\data\\a.dll</f>");

    // The shared file is already installed: the next game neither fetches nor lists it again.
    server.log().clear();
    // The second game reuses the installed shared file; only its own file is requested.
    downloadAndWait({"poker"});
    EXPECT_TRUE(installed("poker"));
    EXPECT_EQ(server.log().countFor(listPath("\\common.dat")), 0);
    EXPECT_EQ(server.log().countFor(listPath("\\poker\\b.dll")), 1);

    // A fresh engine reads the local list back: nothing installed needs a download.
    rt::Ref<DownloadGame> next = rt::create<DownloadGame>();
    // A second engine is handed the same list text. It reads the local list from disk and finds
    // every digest matching, so nothing is left to download.
    next->onDownloadStart(rt::Value(listText));
    EXPECT_EQ(next->updateFiles->size(), 0);
    EXPECT_EQ(next->getFileMd5("\\poker\\b.dll"), rt::md5Hex("poker library"));
}

TEST_F(DownloadRoadTest, AnUnreadableLocalListIsSetAsideAndItsFilesAreCheckedAgain) {
    publish({{"\\fish\\a.dll", "fish", "fish library"}});
    const std::string listPath = installPaths().appPath + "update.ini";
    // A local list cut off inside an attribute, so it cannot be parsed.
    rt::File::saveContent(listPath, "<f md5=\"" + rt::md5Hex("fish library") + "\" dep=");
    fetchList();
    // An unreadable local list is not reported to the page; it only counts as empty.
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(engine->updateFiles->size(), 1);
    // The set-aside copy keeps the unreadable text unchanged.
    EXPECT_EQ(rt::File::getContent(listPath + ".unreadable"),
              "<f md5=\"" + rt::md5Hex("fish library") + "\" dep=");

    downloadAndWait({"fish"});
    EXPECT_TRUE(installed("fish"));
    EXPECT_EQ(engine->getFileMd5("\\fish\\a.dll"), rt::md5Hex("fish library"));
}

TEST_F(DownloadRoadTest, InstalledAndUpdatedProgramsStayExecutable) {
    // A body that starts with the ELF magic number, padded with zero bytes.
    const std::string elf = std::string("\x7f") + "ELF" + std::string(60, '\0');
    // A "#!" script and an ELF binary should come out executable. data.txt begins with "#" but not
    // "#!", so it should stay plain.
    publish({{"\\game\\run.sh", "game", "#!/bin/sh\nexit 7\n"},
             {"\\game\\bin\\game", "game", elf},
             {"\\game\\data.txt", "game", "#not a script"}});
    fetchList();
    downloadAndWait({"game"});
    ASSERT_TRUE(installed("game"));
    EXPECT_EQ(installedMode("game/run.sh"), 0755u);
    EXPECT_EQ(installedMode("game/bin/game"), 0755u);
    EXPECT_EQ(installedMode("game/data.txt"), 0644u);
    // The installed script really runs, and its exit status comes back.
    EXPECT_EQ(runInstalled("game/run.sh"), 7);

    // An update keeps each replaced file's permissions, whatever they were made.
    ASSERT_EQ(::chmod((installPaths().appPath + "game/run.sh").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((installPaths().appPath + "game/data.txt").c_str(), 0640), 0);
    publish({{"\\game\\run.sh", "game", "#!/bin/sh\nexit 9\n"},
             {"\\game\\bin\\game", "game", elf},
             {"\\game\\data.txt", "game", "#!still data"}});
    // A fresh engine reads the local list again, so only the files whose digests changed are
    // listed.
    engine = rt::create<DownloadGame>();
    fetchList();
    // The binary's body is unchanged, so only run.sh and data.txt need a download.
    ASSERT_EQ(engine->updateFiles->size(), 2);
    downloadAndWait({"game"});
    EXPECT_EQ(installedText("game/run.sh"), "#!/bin/sh\nexit 9\n");
    EXPECT_EQ(installedMode("game/run.sh"), 0700u);
    EXPECT_EQ(installedMode("game/data.txt"), 0640u);
    EXPECT_EQ(runInstalled("game/run.sh"), 9);
}

// File states of a module, in its order.
std::vector<int> fileStates(const rt::Value& module) {
    std::vector<int> states;
    for (const rt::Value& f : module.get("downloads").asArray()->items()) {
        states.push_back(static_cast<int>(f.get("state").toInt()));
    }
    return states;
}

TEST_F(DownloadRoadTest, FilesAreFetchedAheadOfTheirTurnAtMostFourAtOnce) {
    std::vector<GameFile> files;
    for (int i = 0; i < 6; ++i) files.push_back({"\\fish\\" + std::to_string(i), "fish", "x"});
    publish(files);
    // Every file stalls, so no download finishes and the states show only what was started.
    for (const GameFile& f : files) server.setFault(listPath(f.path), testhttp::Fault::stall());
    fetchList();
    engine->downloadGames(names({"fish"}));
    // Right after queueing, kFilesInFlight (4) files read as downloading and the last two as
    // waiting.
    EXPECT_EQ(fileStates(module(0)), (std::vector<int>{1, 1, 1, 1, 0, 0}));
    // Five requests: the server list plus the four files in flight.
    EXPECT_TRUE(server.log().waitFor(5));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(server.log().countFor(listPath(files[i].path)), 1);
}

TEST_F(DownloadRoadTest, ModulesSharingAFileInstallTogetherWithOneDownloadOfIt) {
    // The shared file, listed once for both games.
    std::vector<GameFile> files{{"\\common.dat", "@gameall", "shared"}};
    for (const char* game : {"fish", "poker"}) {
        for (int i = 0; i < 3; ++i) {
            files.push_back({"\\" + std::string(game) + "\\" + std::to_string(i), game,
                             std::string(game) + std::to_string(i)});
        }
    }
    publish(files);
    fetchList();
    downloadAndWait({"fish", "poker"});
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(installed("fish"));
    EXPECT_TRUE(installed("poker"));
    for (const GameFile& f : files) {
        // Each path, the shared one included, is requested exactly once across both modules.
        EXPECT_EQ(server.log().countFor(listPath(f.path)), 1) << f.path;
        EXPECT_EQ(installedText(rt::replaceAll(f.path.substr(1), "\\", "/")), f.body);
        EXPECT_EQ(engine->getFileMd5(f.path), rt::md5Hex(f.body)) << f.path;
    }
    // Each of the two modules is announced to the page as installed.
    EXPECT_EQ(pageCallCount("onInstallOk"), 2);
}

TEST_F(DownloadRoadTest, AFileThatFailsBeforeAnEarlierOneArrivesIsReportedInItsTurn) {
    publish({{"\\fish\\a", "fish", "slow"},
             {"\\fish\\b", "fish", "missing"},
             {"\\fish\\c", "fish", "fine"}});
    // "a" answers 300 ms late and "b" answers 404. The failure of "b" therefore arrives before "a"
    // does, while the module is still waiting for "a".
    server.setFault(listPath("\\fish\\a"),
                    testhttp::Fault::pauseBeforeHeaders(std::chrono::milliseconds(300)));
    server.removeFile(listPath("\\fish\\b"));
    fetchList();
    downloadAndWait({"fish"});
    ASSERT_EQ(errors().size(), 1u);
    // The error names the module, the file and the HTTP status text.
    EXPECT_EQ(errors()[0].args, (Strings{"fish", "\\fish\\b", "Http Error #404"}));
    // The first file was taken before the failure ended the module.
    EXPECT_EQ(module(0).get("index").toInt(), 1);
    EXPECT_EQ(fileStates(module(0))[0], DownloadGame::kDownloaded);
    // The failed file reads as waiting again, not as failed.
    EXPECT_EQ(fileStates(module(0))[1], DownloadGame::kWaiting);
    EXPECT_FALSE(installed("fish"));
    // A failed module puts nothing into the installation folder.
    EXPECT_FALSE(rt::FileSystem::exists(installPaths().appPath + "fish"));
}

TEST_F(DownloadRoadTest, FilesInFlightOfADroppedQueueAreFetchedAgainByTheNextOne) {
    publish({{"\\fish\\a", "fish", "fish a"},
             {"\\fish\\b", "fish", "fish b"},
             {"\\poker\\a", "poker", "poker a"}});
    for (const char* path : {"\\fish\\a", "\\fish\\b"}) {
        // Only the first request for each fish file is paused 500 ms; a second request answers at
        // once.
        server.setFault(
            listPath(path),
            testhttp::Fault::pauseBeforeHeaders(std::chrono::milliseconds(500)).onRequest(1));
    }
    fetchList();
    engine->downloadGames(names({"fish"}));
    // Three requests: the list and both fish files, which are now in flight.
    ASSERT_TRUE(server.log().waitFor(3));
    // Dropping the queue leaves both fish downloads running on the pool, and their late results
    // carry the old queue's tag.
    engine->removeDownload("fish");
    downloadAndWait({"poker"});
    EXPECT_TRUE(installed("poker"));
    // The dropped queue's files are back to waiting in updateFiles, so a later queue fetches them
    // anew.
    EXPECT_EQ(engine->updateFiles->get(0).get("state").toInt(), DownloadGame::kWaiting);
    EXPECT_EQ(engine->updateFiles->get(1).get("state").toInt(), DownloadGame::kWaiting);

    // The new queue requests the fish files again; their paused first answers change nothing.
    downloadAndWait({"fish"});
    EXPECT_TRUE(installed("fish"));
    EXPECT_EQ(installedText("fish/a"), "fish a");
    EXPECT_EQ(installedText("fish/b"), "fish b");
    EXPECT_TRUE(errors().empty());
}

TEST_F(DownloadRoadTest, MissingOrGatewayFailingNewerVersionsFallBackWithoutRetry) {
    publish({{"\\fish\\a.dll", "fish", "old build"}, {"\\fish\\b.dll", "fish", "old b"}}, "1_0_0");
    // b.dll exists in 1_0_1 but answers 504, while a.dll is absent from 1_0_1 and answers 404.
    server.addFile("/1_0_1/fish/b.dll", "new b");
    server.setFault("/1_0_1/fish/b.dll", testhttp::Fault::answerStatus(504));
    fetchList();
    downloadAndWait({"fish"});
    EXPECT_TRUE(installed("fish"));
    EXPECT_EQ(installedText("fish/a.dll"), "old build");
    EXPECT_EQ(installedText("fish/b.dll"), "old b");
    // Each path is requested exactly once: a 404 or a 504 moves on to the older version without a
    // retry.
    for (const char* path :
         {"/1_0_1/fish/a.dll", "/1_0_0/fish/a.dll", "/1_0_1/fish/b.dll", "/1_0_0/fish/b.dll"}) {
        EXPECT_EQ(server.log().countFor(path), 1) << path;
    }
}

TEST_F(DownloadRoadTest, AFileMissingEverywhereIsTriedFourTimesPerServerThenReported) {
    testhttp::Server second;
    // Two servers, separated by "|".
    versionCheck().updateServerUrl = server.url("") + "|" + second.url("");
    // Only one version is allowed, so there is nothing to fall back to.
    downloadSettings().versions = rt::Array::of({"1.0.1"});
    publish({{"\\fish\\a.dll", "fish", "x"}});
    server.removeFile("/1_0_1/fish/a.dll");
    fetchList();
    downloadAndWait({"fish"});
    // Each server is tried four times for the missing file before the error is reported.
    EXPECT_EQ(server.log().countFor("/1_0_1/fish/a.dll"), 4);
    EXPECT_EQ(second.log().countFor("/1_0_1/fish/a.dll"), 4);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].args, (Strings{"fish", "\\fish\\a.dll", "Http Error #404"}));
    // A module whose file failed ends as finished, and that file reads as waiting.
    EXPECT_EQ(module(0).get("state").toInt(), DownloadGame::kModuleFinished);
    EXPECT_EQ(module(0).get("downloads").asArray()->get(0).get("state").toInt(),
              DownloadGame::kWaiting);
    EXPECT_FALSE(rt::FileSystem::exists(installPaths().appPath + "fish"));
}

TEST_F(DownloadRoadTest, AfterFourFailedConnectionsTheNextServerIsAskedForTheNewestVersion) {
    testhttp::Server good;
    std::string closed;
    {
        // The server is destroyed at the end of this block, so its URL refuses connections
        // afterwards.
        testhttp::Server gone;
        closed = gone.url("");
    }
    publish({{"\\fish\\a.dll", "fish", "from the second server"}});
    good.addFile("/1_0_1/fish/a.dll", "from the second server");
    // The list is fetched from `server`. The engine is then pointed at the closed server first and
    // the good one second.
    fetchList();
    versionCheck().updateServerUrl = closed + "|" + good.url("");
    downloadAndWait({"fish"});
    EXPECT_TRUE(installed("fish"));
    ASSERT_EQ(good.log().forPath("/1_0_1/fish/a.dll").size(), 1u);
    // The single request to the good server carries exactly this query.
    EXPECT_EQ(good.log().forPath("/1_0_1/fish/a.dll")[0].request.query, "r=0.25");
    EXPECT_EQ(installedText("fish/a.dll"), "from the second server");
}

TEST_F(DownloadRoadTest, AServerListAnsweringOnTheSecondAttemptStartsOnce) {
    publish({{"\\fish\\a.dll", "fish", "x"}});
    // Only the first list request answers 500.
    server.setFault("/1_0_1/update.ini", testhttp::Fault::answerStatus(500).onRequest(1));
    fetchList();
    // The retried list leads to a single onDownloadStart.
    EXPECT_EQ(pageCallCount("onDownloadStart"), 1);
    EXPECT_EQ(server.log().countFor("/1_0_1/update.ini"), 2);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DownloadRoadTest, AServerListNoServerGivesIsReportedAsTheListsError) {
    server.setFault("/1_0_1/update.ini", testhttp::Fault::answerStatus(503));
    // A list file exists, but the fault answers every request with 503 anyway.
    server.addFile("/1_0_1/update.ini", "");
    fetchList();
    EXPECT_EQ(server.log().countFor("/1_0_1/update.ini"), 4);
    ASSERT_EQ(errors().size(), 1u);
    // A list error is reported with the module name "@ini" and an empty file name.
    EXPECT_EQ(errors()[0].args, (Strings{"@ini", "", "Http Error #503"}));
    // The state stays at 1 (being fetched) after the failure.
    EXPECT_EQ(engine->updateState, 1);
}

TEST_F(DownloadRoadTest, AFileWhoseDigestDiffersIsNotInstalled) {
    publish({{"\\fish\\a.dll", "fish", "genuine"}});
    // Replaces the published body, so the served file no longer matches the list's digest.
    server.addFile("/1_0_1/fish/a.dll", "tampered");
    fetchList();
    downloadAndWait({"fish"});
    EXPECT_FALSE(installed("fish"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].args[1], "\\fish\\a.dll");
    // The error text mentions the MD5 mismatch.
    EXPECT_NE(errors()[0].args[2].find("MD5"), std::string::npos) << errors()[0].args[2];
    EXPECT_FALSE(rt::FileSystem::exists(installPaths().appPath + "fish/a.dll"));
    // No local list is written, because no module was registered.
    EXPECT_FALSE(rt::FileSystem::exists(installPaths().appPath + "update.ini"));
}

TEST_F(DownloadRoadTest, PathsLeavingTheInstallationFolderAreNeverFetchedOrWritten) {
    publish({{"\\fish\\a.dll", "fish", "fine"}});
    // Two hostile entries: one climbing out through "..", and one in the form of a network share
    // path.
    std::string list = "<f dep=\"evil\" md5=\"" + rt::md5Hex("x") + "\">\\..\\..\\escaped.txt</f>" +
                       "<f dep=\"evil2\" md5=\"" + rt::md5Hex("x") +
                       "\">\\\\host\\share\\abs.txt</f>";
    server.addFile("/1_0_1/update.ini",
                   list + "<f dep=\"fish\" md5=\"" + rt::md5Hex("fine") + "\">\\fish\\a.dll</f>");
    fetchList();
    downloadAndWait({"evil", "evil2", "fish"});
    EXPECT_TRUE(installed("fish"));
    // One error per hostile module; fish still installs.
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[0].args[0], "evil");
    EXPECT_EQ(errors()[0].args[1], "\\..\\..\\escaped.txt");
    EXPECT_EQ(errors()[1].args[0], "evil2");
    // The climbing path is never requested from the server.
    EXPECT_EQ(server.log().countFor("/escaped.txt"), 0);
    EXPECT_FALSE(rt::FileSystem::exists(folder.path() + "/../escaped.txt"));
    EXPECT_FALSE(rt::FileSystem::exists(installPaths().appPath + "host"));
}

TEST_F(DownloadRoadTest, ABodyWithoutLengthIsCompleteAndACutOneFailsWithoutStallingTheQueue) {
    publish({{"\\fish\\a.dll", "fish", std::string(5000, 'f')},
             {"\\poker\\b.dll", "poker", std::string(5000, 'p')}});
    // fish is sent without a Content-Length and ends at connection close. poker's connection is
    // cut after 100 bytes.
    server.setFault("/1_0_1/fish/a.dll", testhttp::Fault::noContentLength());
    server.setFault("/1_0_1/poker/b.dll", testhttp::Fault::dropAfter(100));
    fetchList();
    // poker is queued first, so its failure must not keep fish from being handled.
    downloadAndWait({"poker", "fish"});
    EXPECT_TRUE(installed("fish"));
    EXPECT_EQ(installedText("fish/a.dll"), std::string(5000, 'f'));
    EXPECT_FALSE(installed("poker"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].args[0], "poker");
    EXPECT_FALSE(errors()[0].args[2].empty());
    // The cut download is tried four times before it is reported.
    EXPECT_EQ(server.log().countFor("/1_0_1/poker/b.dll"), 4);
}

TEST_F(DownloadRoadTest, ResultsOfADroppedQueueAreNotAppliedToTheNewOne) {
    publish({{"\\fish\\a.dll", "fish", "f"}, {"\\poker\\b.dll", "poker", "p"}});
    fetchList();
    downloadAndWait({"fish"});
    int32_t oldQueue = engine->queueTag();
    // Queueing again starts a new queue with a new tag.
    engine->downloadGames(names({"poker"}));
    ASSERT_NE(engine->queueTag(), oldQueue);
    // A forged file result with the old tag must not advance the new queue's module.
    engine->onDownItem(rt::Record::of(
        {{"module", 0}, {"state", 2}, {"error", ""}, {"fileInx", 0}, {"queue", oldQueue}}));
    EXPECT_EQ(module(0).get("index").toInt(), 0);
    // A forged copy failure with the old tag must not fail the new module.
    engine->onCopyResult(rt::Record::of({{"module", 0}, {"error", "old"}, {"queue", oldQueue}}));
    EXPECT_EQ(module(0).get("state").toInt(), DownloadGame::kModuleActive);
    runUntil([this] { return installed("poker"); });
    EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace lobby
