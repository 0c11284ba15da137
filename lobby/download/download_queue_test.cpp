// The engine's queue on the UI thread: what it queues, starts, reports and keeps, with results
// handed in as the workers would hand them.
#include <gtest/gtest.h>

#include "lobby/app/download_settings.h"
#include "lobby/app/install_paths.h"
#include "lobby/download/download_game.h"
#include "lobby/download/engine_test_support.h"
#include "runtime/file.h"

namespace lobby {
namespace {

using Strings = std::vector<std::string>;

class DownloadQueueTest : public testing::EngineTest {
protected:
    // fish, poker and chess are the games the server knows; golf is not one of them, so requests
    // for golf fail.
    DownloadQueueTest() {
        engine->updateState = 2;
        engine->serverGameList = names({"fish", "poker", "chess"});
    }

    // A server list file record for `modules` in `state`.
    void file(const std::string& path, std::initializer_list<const char*> modules, int state) {
        engine->updateFiles->push(rt::Record::of({{"file", path},
                                                  {"state", state},
                                                  {"modules", names(modules)},
                                                  {"md5", "0"},
                                                  {"vers", names({"1.0.0"})}}));
    }

    // A queued module whose file is being fetched.
    void activeModule(const std::string& name) {
        // downloads is empty although count is 1, so downloadModule would find no file here; tests
        // that need the file set downloads themselves.
        engine->downloadList->push(rt::Record::of({{"name", name},
                                                   {"downloads", rt::make<rt::Array>()},
                                                   {"index", 0},
                                                   {"state", 0},
                                                   {"count", 1}}));
    }

    // Progress records carry the queue tag and count only for the current queue; see the poll
    // test.
    void snapshot(int module, int index, int progress, double speed) {
        DownloadGame::progressList.put({engine->queueTag(), module, index, progress, speed});
    }
};

// With no versions, the first request reports "no init" for "@ini" and sets updateState to 1. The
// second request then finds the list being fetched and reports nothing more.
TEST_F(DownloadQueueTest, WithoutVersionsTheListIsNeverAskedForAndOnlyOneErrorIsReported) {
    engine->updateState = 0;
    downloadSettings().versions = rt::make<rt::Array>();
    engine->toDownload("");
    engine->toDownload("");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].args, (Strings{"@ini", "", "no init"}));
    EXPECT_EQ(engine->updateState, 1);
}

// While updateState is 1 a request calls nothing on the page. Once the list is there, the same
// request calls onDownloadStart once and leaves the single file record in place, so the list is
// not fetched again.
TEST_F(DownloadQueueTest, AskingWhileTheListIsFetchedWaitsAndAfterwardsOnlyTellsThePage) {
    engine->updateState = 1;
    engine->toDownload("");
    EXPECT_TRUE(pageCalls().empty());
    engine->updateState = 2;
    file("\\a", {"fish"}, 0);
    engine->toDownload("");
    EXPECT_EQ(pageCallCount("onDownloadStart"), 1);
    EXPECT_EQ(engine->updateFiles->size(), 1);
}

// golf is not in serverGameList, so it is reported as "reg error". chess is known but has no file
// in updateFiles, so it is registered at once and never enters downloadList.
TEST_F(DownloadQueueTest, UnknownGamesAreReportedAndGamesWithoutFilesAreInstalledAtOnce) {
    engine->downloadGames(names({"golf", "chess"}));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].args, (Strings{"golf", "", "reg error"}));
    EXPECT_TRUE(installed("chess"));
    EXPECT_EQ(Config::installedGames(), Strings{"chess"});
    EXPECT_EQ(engine->downloadList->size(), 0);
}

TEST_F(DownloadQueueTest, WhileAModuleIsActiveNewGamesWaitAndRepeatedOnesChangeNothing) {
    // An empty list returns before any queue is made.
    engine->downloadGames(rt::make<rt::Array>());
    EXPECT_FALSE(engine->downloadList);
    engine->toDownload("");
    activeModule("fish");
    file("\\p", {"poker"}, 0);
    engine->curDownModuleInx = 0;
    // fish is active, so poker is appended without starting the rotation, and fish, still
    // unfinished, is skipped as a duplicate. The second poker request is a duplicate too. No file
    // job was started, so nothing was posted to the host.
    engine->downloadGames(names({"poker", "fish"}));
    engine->downloadGames(names({"poker"}));
    ASSERT_EQ(engine->downloadList->size(), 2);
    EXPECT_EQ(module(1).get("name").str(), "poker");
    EXPECT_EQ(module(1).get("index").toInt(), 0);
    EXPECT_EQ(engine->curDownModuleInx, 0);
    EXPECT_EQ(host.count("cef_app_posttask"), 0);

    // removeDownload ignores the name and finishes both modules.
    engine->removeDownload("poker");
    EXPECT_EQ(module(0).get("state").toInt(), DownloadGame::kModuleFinished);
    EXPECT_EQ(module(1).get("state").toInt(), DownloadGame::kModuleFinished);
}

TEST_F(DownloadQueueTest, AFailedFileEndsItsModuleAndTheRotationMovesOn) {
    file("\\f", {"fish"}, 0);
    file("\\p", {"poker"}, DownloadGame::kInstalled);
    engine->toDownload("");
    activeModule("fish");
    engine->downloadList->get(0).set("downloads", rt::Array::of({engine->updateFiles->get(0)}));
    engine->downloadGames(names({"poker"}));
    engine->curDownModuleInx = 0;
    // The file was never started, so it is not in flight and the result goes straight to module 0:
    // fish ends, its file returns to waiting, and the error carries the module name, file path and
    // server text. onDownloading then moves from 0 to 1, where poker's only file is already
    // installed, so poker reaches its count of 1 and its copy runs.
    engine->onDownItem(rt::Record::of({{"module", 0},
                                       {"state", DownloadGame::kFailed},
                                       {"error", "Http Error #404"},
                                       {"fileInx", 0},
                                       {"queue", engine->queueTag()}}));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].args, (Strings{"fish", "\\f", "Http Error #404"}));
    EXPECT_EQ(module(0).get("state").toInt(), DownloadGame::kModuleFinished);
    EXPECT_EQ(engine->updateFiles->get(0).get("state").toInt(), DownloadGame::kWaiting);
    // The installed file of the next module counts as done: no download, straight to the copy.
    runUntil([this] { return installed("poker"); });
    EXPECT_EQ(rt::File::getContent(installPaths().appPath + "update.ini"), "");
}

TEST_F(DownloadQueueTest, AResultThatIsNeitherDoneNorFailedStillEndsTheFile) {
    file("\\f", {"fish"}, 0);
    engine->toDownload("");
    activeModule("fish");
    engine->downloadList->get(0).set("downloads", rt::Array::of({engine->updateFiles->get(0)}));
    // Neither state counts as done, so each ends the module with a generated error: "failed" for a
    // waiting result and "ended before its last byte" for one still downloading, which gives two
    // different texts. The module is made active again before each round.
    for (int state : {DownloadGame::kWaiting, DownloadGame::kDownloading}) {
        module(0).set("state", 0);
        engine->onDownItem(rt::Record::of({{"module", 0},
                                           {"state", state},
                                           {"error", ""},
                                           {"fileInx", 0},
                                           {"queue", engine->queueTag()}}));
        EXPECT_EQ(module(0).get("state").toInt(), DownloadGame::kModuleFinished) << state;
    }
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_FALSE(errors()[0].args[2].empty());
    EXPECT_NE(errors()[1].args[2], errors()[0].args[2]);
}

// The workers hand their results in typed; called by name, the result records must reach the
// module and file they name, not the first ones.
TEST_F(DownloadQueueTest, ResultRecordsHandedInByNameReachTheModuleAndFileTheyName) {
    file("\\f", {"fish"}, DownloadGame::kDownloaded);
    file("\\p0", {"poker"}, DownloadGame::kDownloaded);
    file("\\p1", {"poker"}, DownloadGame::kDownloading);
    engine->toDownload("");
    activeModule("fish");
    activeModule("poker");
    module(0).set("downloads", rt::Array::of({engine->updateFiles->get(0)}));
    module(1).set("downloads",
                  rt::Array::of({engine->updateFiles->get(1), engine->updateFiles->get(2)}));
    module(1).set("count", 2);
    module(1).set("index", 1);
    engine->curDownModuleInx = 1;
    // Module 1 is current and its file 1 was never started, so the failure lands on poker, not on
    // module 0 or file 0. The rotation then wraps from 1 to 0, where fish's one file is already
    // downloaded, so fish reaches its count and its copy starts while fish stays active.
    engine->onDownItem(rt::Record::of({{"module", 1},
                                       {"state", DownloadGame::kFailed},
                                       {"error", "Http Error #404"},
                                       {"fileInx", 1},
                                       {"queue", engine->queueTag()}}));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].args, (Strings{"poker", "\\p1", "Http Error #404"}));
    EXPECT_EQ(module(0).get("state").toInt(), DownloadGame::kModuleActive);
    EXPECT_EQ(module(1).get("state").toInt(), DownloadGame::kModuleFinished);

    // Copy results name their module too: "disk full" on module 1 is reported for poker and leaves
    // fish active, and only the result without error for module 0 installs fish.
    module(1).set("state", DownloadGame::kModuleActive);
    engine->onCopyResult(
        rt::Record::of({{"module", 1}, {"error", "disk full"}, {"queue", engine->queueTag()}}));
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[1].args, (Strings{"poker", "", "disk full"}));
    EXPECT_EQ(module(0).get("state").toInt(), DownloadGame::kModuleActive);
    engine->onCopyResult(
        rt::Record::of({{"module", 0}, {"error", rt::Value()}, {"queue", engine->queueTag()}}));
    EXPECT_TRUE(installed("fish"));
    EXPECT_FALSE(installed("poker"));
}

TEST_F(DownloadQueueTest, ClearingWaitsForTheQueueThenDropsStagedCopiesAndProgress) {
    engine->toDownload("");
    activeModule("fish");
    file("\\kept.dll", {"fish"}, DownloadGame::kDownloaded);
    file("\\done.dll", {"fish"}, DownloadGame::kInstalled);
    rt::FileSystem::createDirectory(downloadSettings().updateLocalRoot);
    rt::File::saveContent(downloadSettings().updateLocalRoot + "/kept.dll", "k");
    rt::File::saveContent(downloadSettings().updateLocalRoot + "/done.dll", "d");
    // This clearDownList comes while fish is active and keeps the list. After removeDownload
    // finishes everything, the next call drops the list and sets curDownModuleInx back to -1. It
    // deletes the staged copy of the installed file but keeps the downloaded one, and it drops the
    // progress, so a poll returns null.
    engine->clearDownList();
    ASSERT_TRUE(engine->downloadList);

    snapshot(0, 0, 50, 1);
    engine->removeDownload("");
    engine->clearDownList();
    EXPECT_FALSE(engine->downloadList);
    EXPECT_EQ(engine->curDownModuleInx, -1);
    EXPECT_TRUE(rt::FileSystem::exists(downloadSettings().updateLocalRoot + "/kept.dll"));
    EXPECT_FALSE(rt::FileSystem::exists(downloadSettings().updateLocalRoot + "/done.dll"));
    EXPECT_TRUE(engine->getDownloadInfos().isNull());

    // A new request makes a new queue with a progress list of its own.
    engine->downloadGames(names({"chess"}));
    ASSERT_TRUE(engine->downloadList);
    activeModule("chess");
    snapshot(0, 0, 40, 2);
    EXPECT_FALSE(engine->getDownloadInfos().isNull());
}

TEST_F(DownloadQueueTest, APollGivesOneRecordPerModuleFromItsOldestNewSnapshot) {
    engine->toDownload("");
    activeModule("fish");
    activeModule("poker");
    module(0).set("count", 4);
    EXPECT_TRUE(engine->getDownloadInfos().isNull());

    // The poll takes the oldest snapshot per module since the last poll. fish's first snapshot is
    // file 1 at 10 of 4 files, so progress is (1 × 100 + 10) / 4 = 27.5 and speed is 1.5. poker's
    // only snapshot is file 0 at 100 of 1 file, which gives 100. A second poll finds nothing new.
    snapshot(0, 1, 10, 1.5);
    snapshot(1, 0, 100, 9);
    snapshot(0, 1, 50, 2.5);
    snapshot(0, 1, 90, 3.5);
    rt::Ref<rt::Array> infos = engine->getDownloadInfos().asArray();
    ASSERT_TRUE(infos);
    ASSERT_EQ(infos->size(), 2);
    rt::Value fish = infos->get(0);
    EXPECT_EQ(fish.get("module").toInt(), 0);
    EXPECT_EQ(fish.get("name").str(), "fish");
    EXPECT_DOUBLE_EQ(fish.get("progress").toFloat(), 27.5);
    EXPECT_DOUBLE_EQ(fish.get("speed").toFloat(), 1.5);
    EXPECT_DOUBLE_EQ(fish.get("cur").toFloat(), 1);
    EXPECT_EQ(fish.get("end").toInt(), 4);
    EXPECT_DOUBLE_EQ(infos->get(1).get("progress").toFloat(), 100);
    EXPECT_TRUE(engine->getDownloadInfos().isNull());

    // One new snapshot at 50 gives (100 + 50) / 4 = 37.5. A snapshot with another queue's tag is
    // ignored, so the next poll is null.
    snapshot(0, 1, 50, 1);
    EXPECT_DOUBLE_EQ(engine->getDownloadInfos().asArray()->get(0).get("progress").toFloat(), 37.5);
    DownloadGame::progressList.put({engine->queueTag() + 100, 0, 1, 50, 1});
    EXPECT_TRUE(engine->getDownloadInfos().isNull());
}

// createDir makes the folders of a backslash path under base but not its last part. A path with no
// folder makes nothing, so only "game" is listed.
TEST(CreateDirTest, FoldersOfThePathAreMadeButNeverTheFileName) {
    rt::testing::TestFolder folder;
    std::string base = folder.path();
    DownloadGame::createDir(base, "\\game\\data\\a.dll");
    EXPECT_TRUE(rt::FileSystem::isDirectory(base + "/game/data"));
    EXPECT_FALSE(rt::FileSystem::exists(base + "/game/data/a.dll"));
    DownloadGame::createDir(base, "\\b.dll");
    EXPECT_EQ(rt::FileSystem::readDirectory(base), Strings{"game"});
}

}  // namespace
}  // namespace lobby
