/*
 * Runs the whole updater as a child process against a local test HTTP server and checks its
 * effects end to end. UpdateSite serves the version file at /update/VerAndUrl.xml and, for each
 * version, a file list at /update/<version>/FileConfig.xml along with its files. Installation
 * holds the install folder, its ini state and the markers for a started lobby or an opened page.
 * HaldorRun reads the transcript, answers prompts on standard input and returns the exit code,
 * while server faults make chosen requests fail, stall or slow down.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "tools/testhttp/server.h"
#include "updater/flow_fixture.h"
#include "updater/local_file.h"
#include "updater/server_address.h"

namespace haldor {
namespace {

using testhttp::Fault;

// The site is bound to the server, which is declared first so that it is built first.
class UpdateFlowTest : public ::testing::Test {
protected:
    testhttp::Server server;
    UpdateSite site{server};
    Installation place;
};

TEST_F(UpdateFlowTest, StepsFromVersionThreeToFiveOneVersionAtATime) {
    place.dir().Write("game/old.dat", "old content");
    // The list of 3 leads to 4 and the list of 4 leads to 5, while the list of 5 names 5 and holds
    // no files.
    site.VersionFile("5", "5", {site.Address()});
    auto a = site.File("3", "a.dll", "version four library");
    auto changed = site.File("3", "old.dat", "new content", "game");
    site.FileList("3", "4", {a, changed});
    auto b = site.File("4", "b.exe", std::string(70000, 'b'));
    site.FileList("4", "5", {b});
    site.FileList("5", "5", {});
    place.SetState("3", {site.Address()});

    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("升级下一个版本 4")) << run.Transcript();
    EXPECT_TRUE(run.Saw("升级下一个版本 5"));
    // Version 3's two files hold 20 and 11 bytes, 31 in all, which shows as 0 KB.
    EXPECT_TRUE(run.Saw("需更新文件总数: 2,文件总长度: 0 KB"));
    EXPECT_TRUE(run.Saw("下载文件成功 [a.dll]"));
    EXPECT_EQ(place.dir().Read("a.dll"), "version four library");
    EXPECT_EQ(place.dir().Read("game/old.dat"), "new content");
    EXPECT_EQ(place.dir().Read("b.exe"), std::string(70000, 'b'));
    // A download goes to a file named after the target plus ".update." and the list's version.
    // That file is gone once the target is in place, and the installed file takes the entry's
    // time.
    EXPECT_FALSE(FileExists(place.dir() / "b.exe.update.4"));
    EXPECT_EQ(ReadLocalFile(place.dir() / "b.exe")->write_time, b.file_time);
    // The ini ends on the last version reached and stores the server that answered.
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "5");
    EXPECT_EQ(place.Ini("Temp", "Temp1"), site.Address());
    EXPECT_TRUE(place.LobbyStarted());
    // Each file list is fetched exactly once.
    for (const char* list :
         {"/update/3/FileConfig.xml", "/update/4/FileConfig.xml", "/update/5/FileConfig.xml"})
        EXPECT_EQ(server.log().countFor(list), 1) << list;
    EXPECT_EQ(server.log().forPath("/update/VerAndUrl.xml").at(0).request.headers.get("User-Agent"),
              "AutoUpdate_Quarn");
}

TEST_F(UpdateFlowTest, NothingToUpdateFinishesTheVersionAndLongAddressesAreStoredScrambled) {
    // The run reaches the site through the scrambled address, and the ini keeps that address
    // scrambled.
    std::string stored = EncodeStoredAddress("http://" + site.Address());
    site.VersionFile("6", "6", {stored, "127.0.0.1:1"});
    site.FileList("6", "6", {});
    place.SetState("6", {stored});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted());
    EXPECT_EQ(place.Ini("Temp", "Temp1"), stored);
    EXPECT_EQ(place.Ini("Temp", "Temp2"), "127.0.0.1:1");
}

TEST_F(UpdateFlowTest, NoServerStartsTheLobbyWithoutAnyRequest) {
    // An empty first server leads to no request at all, not even to the second server, and the
    // closed input ends any prompt.
    place.SetState("3", {"", site.Address()});
    HaldorRun run(place);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted());
    EXPECT_EQ(server.log().size(), 0u);
}

TEST_F(UpdateFlowTest, Md5MismatchInstallsNothingAndShowsTheFailureBox) {
    site.VersionFile("4", "4", {site.Address()});
    auto f = site.File("3", "new.dll", "served bytes");
    // The served bytes differ from the bytes the MD5 was taken of, so the check fails after the
    // download.
    f.md5 = Md5Of("other bytes");
    site.FileList("3", "4", {f});
    place.SetState("3", {site.Address()});

    HaldorRun run(place);
    ASSERT_TRUE(run.WaitForLine("(skip=跳过 retry=重试 exit=退出)")) << run.Transcript();
    EXPECT_TRUE(run.Saw("MD5检验失败，正在更新的版本号[3],XML配置文件名[new.dll],MD5=[" + f.md5));
    run.Send("exit");
    EXPECT_EQ(run.Wait(), 0);
    // Besides no installed file, the version stays at 3, no lobby starts, and the log names the
    // local download.
    EXPECT_FALSE(FileExists(place.dir() / "new.dll")) << "never installed unverified";
    EXPECT_FALSE(place.LobbyStarted());
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "3");
    std::string log = place.dir().Read("UpdateLog.log");
    EXPECT_NE(log.find("下载到本地的的文件名["), std::string::npos) << log;
}

TEST_F(UpdateFlowTest, FailedDownloadRetriesFromTheFirstServer) {
    site.VersionFile("4", "4", {site.Address()});
    auto f = site.File("3", "lib.so", std::string(5000, 'l'));
    site.FileList("3", "4", {f});
    // A 404 answer makes the download fail with error code 6, and the fault is cleared before the
    // retry.
    server.setFault("/update/3/lib.so", Fault::answerStatus(404));
    place.SetState("3", {site.Address()});

    HaldorRun run(place);
    ASSERT_TRUE(run.WaitForLine("可能由于网络原因，下载文件失败[lib.so], 错误代码 [6] "))
        << run.Transcript();
    server.clearAllFaults();
    run.Send("retry");
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(place.dir().Read("lib.so"), std::string(5000, 'l'));
    EXPECT_TRUE(place.LobbyStarted());
    // The version file is asked for twice, so a retry starts again from the first server's version
    // file.
    EXPECT_EQ(server.log().countFor("/update/VerAndUrl.xml"), 2);
    EXPECT_NE(place.dir().Read("UpdateLog.log").find("下载文件失败[lib.so]"), std::string::npos);
}

TEST_F(UpdateFlowTest, FailureBoxSkipStartsTheLobbyAndEndOfInputCloses) {
    site.VersionFile("4", "4", {site.Address()});
    site.FileList("3", "4", {site.File("3", "x.bin", "x")});
    server.setFault("/update/3/x.bin", Fault::answerStatus(500));
    place.SetState("3", {site.Address()});
    {
        HaldorRun run(place);
        ASSERT_TRUE(run.WaitForLine("(skip=跳过")) << run.Transcript();
        run.Send("skip");
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_TRUE(place.LobbyStarted());
    }
    // The first run's marker is removed so that the second run's lobby check starts clean.
    std::filesystem::remove(place.dir() / "lobby-started");
    HaldorRun run(place);
    // With input closed the box still appears, and the end of input counts as a close, so no lobby
    // starts.
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("(skip=跳过"));
    EXPECT_FALSE(place.LobbyStarted());
}

TEST_F(UpdateFlowTest, EntriesOutsideTheInstallationAreNeverWritten) {
    site.VersionFile("4", "4", {site.Address()});
    auto evil = site.File("3", "evil.dll", "evil");
    // The served entry's name climbs out of the installation. The run stops at error code 7 and
    // writes neither the target nor its download beside the installation.
    evil.file_name = "../evil.dll";
    site.FileList("3", "4", {evil});
    place.SetState("3", {site.Address()});
    HaldorRun run(place);
    ASSERT_TRUE(run.WaitForLine("错误代码 [7]")) << run.Transcript();
    run.Send("exit");
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_FALSE(FileExists(place.dir() / "../evil.dll"));
    EXPECT_FALSE(FileExists(place.dir() / "../evil.dll.update.3"));
}

TEST_F(UpdateFlowTest, OwnExecutableIsReplacedAndTheOldCopyGoesAtTheNextStart) {
    // The updater replaces the file it runs from. Deleting that file fails, so the old copy moves
    // to "Haldor.old" and the new bytes take its name.
    std::string old_bytes = place.dir().Read("Haldor");
    std::string new_bytes = old_bytes + "new build";
    site.VersionFile("4", "4", {site.Address()});
    site.FileList("3", "4", {site.File("3", "Haldor", new_bytes)});
    site.FileList("4", "4", {});
    place.SetState("3", {site.Address()});
    {
        HaldorRun run(place);
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_TRUE(run.Saw("删除文件失败 [Haldor]")) << run.Transcript();
        EXPECT_EQ(place.dir().Read("Haldor"), new_bytes);
        EXPECT_EQ(place.dir().Read("Haldor.old"), old_bytes);
        EXPECT_TRUE(place.LobbyStarted());
        EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "4");
    }
    // The next start, with no server, removes the old copy.
    place.SetState("4", {""});
    HaldorRun again(place);
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_FALSE(FileExists(place.dir() / "Haldor.old"));
}

TEST_F(UpdateFlowTest, PendingOwnCopyIsMovedIntoPlaceAtStart) {
    std::string old_bytes = place.dir().Read("Haldor");
    // A pending download of the updater from version 7 is moved into place at start, and the old
    // copy is kept as "Haldor.old". The permissions give the pending file owner execute rights.
    place.dir().Write("Haldor.update.7", old_bytes + "pending");
    std::filesystem::permissions(place.dir() / "Haldor.update.7",
                                 std::filesystem::perms::owner_all);
    place.dir().Write("Update2.exe", "two");
    place.SetState("7", {""});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(place.dir().Read("Haldor"), old_bytes + "pending");
    EXPECT_EQ(place.dir().Read("Haldor.old"), old_bytes);
    EXPECT_FALSE(FileExists(place.dir() / "Haldor.update.7"));
    // "Update2.exe" is renamed at start to "Update21.exe".
    EXPECT_EQ(place.dir().Read("Update21.exe"), "two");
}

TEST_F(UpdateFlowTest, UnreachableServerFailsOverToTheNext) {
    // A port with nothing listening makes the first server fail, so the run moves on to the
    // second.
    std::string dead_address = fmt::format("127.0.0.1:{}", UnusedPort());
    site.VersionFile("4", "4", {site.Address()});
    site.FileList("3", "4", {site.File("3", "n.txt", "n")});
    site.FileList("4", "4", {});
    place.SetState("3", {dead_address, site.Address()});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("正在连接 1 号游戏服务器 ")) << run.Transcript();
    EXPECT_TRUE(run.Saw("正在连接 2 号游戏服务器 "));
    EXPECT_EQ(place.dir().Read("n.txt"), "n");
    EXPECT_TRUE(place.LobbyStarted());
}

TEST_F(UpdateFlowTest, VersionTooOldOpensTheHomePageWithoutTheLobby) {
    // The installed version 3 meets a version file at 9 and no file list. The run shows the
    // too-old message, opens the home page given to SetState and never starts the lobby.
    site.VersionFile("9", "9", {site.Address()});
    place.SetState("3", {site.Address()}, "http://127.0.0.1/home");
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("很抱歉，您的游戏当前版本太旧了，请到游戏官网重新下载安装！"))
        << run.Transcript();
    EXPECT_EQ(place.OpenedPage(), "http://127.0.0.1/home");
    EXPECT_FALSE(place.LobbyStarted());
}

// Without a home page address nothing is opened (the opener would only print its usage); the
// road still ends on purpose.
TEST_F(UpdateFlowTest, VersionTooOldWithoutAHomePageOpensNothing) {
    site.VersionFile("9", "9", {site.Address()});
    place.SetState("3", {site.Address()});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("很抱歉，您的游戏当前版本太旧了，请到游戏官网重新下载安装！"))
        << run.Transcript();
    EXPECT_FALSE(FileExists(place.dir() / "bin/xdg-open.opened"));
    EXPECT_FALSE(place.LobbyStarted());
}

// A termination request in the middle of a download closes the window as the system menu does:
// the partial download is removed, no entry of the message loop stays, and the exit code says
// which signal ended the run.
TEST_F(UpdateFlowTest, TerminationMidDownloadCleansUpAndEndsWithTheSignal) {
    // The message loop keeps its entries below XDG_RUNTIME_DIR, so a private folder with mode 0700
    // is set there, and the old value is saved to restore at the end.
    TestFolder runtime;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_runtime = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    site.VersionFile("4", "4", {site.Address()});
    auto f = site.File("3", "big.bin", std::string(200000, 'b'));
    site.FileList("3", "4", {f});
    // A slow body keeps the 200000-byte download running long enough to be interrupted.
    server.setFault("/update/3/big.bin", Fault::slowBody(2000));
    place.SetState("3", {site.Address()});
    // Each signal is sent in turn to a fresh run of the same installation.
    for (int number : {SIGTERM, SIGINT}) {
        HaldorRun run(place);
        ASSERT_TRUE(run.WaitForLine("big.bin")) << run.Transcript();
        // The download has begun once its file is there.
        const std::string download = place.dir() / "big.bin.update.3";
        // Waits up to 600 times 50 ms, 30 seconds in all, for the download file to appear.
        for (int i = 0; i < 600 && !FileExists(download); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(FileExists(download));
        run.Signal(number);
        // An exit code of 128 plus the signal number comes from a normal exit after the clean-up,
        // not from the signal's default action.
        EXPECT_EQ(run.Wait(), 128 + number);
        EXPECT_FALSE(run.Signalled()) << "ended by its own exit after the clean-up";
        EXPECT_FALSE(FileExists(download));
        EXPECT_FALSE(FileExists(place.dir() / "big.bin"));
        EXPECT_FALSE(place.LobbyStarted());
        EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "3");
        // Only the loop's "counter" file may remain, so any other entry is one this run left
        // behind.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(runtime / "msgloop"))
            if (e.path().filename() != "counter") left.push_back(e.path().filename());
        EXPECT_TRUE(left.empty()) << left.front();
    }
    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

TEST_F(UpdateFlowTest, ButtonsAskBeforeTheyAct) {
    site.VersionFile("4", "4", {site.Address()});
    // The file list never answers, so the run stays at the connecting line while the buttons are
    // tried.
    server.setFault("/update/3/FileConfig.xml", Fault::stall());
    place.SetState("3", {site.Address()});
    {
        HaldorRun run(place);
        ASSERT_TRUE(run.WaitForLine("正在连接 1 号游戏服务器 "));
        run.Send("skip");
        ASSERT_TRUE(run.WaitForLine("确定不准备更新最新的版本，直接进入游戏大厅吗？ (yes/no)"));
        // Declining the skip keeps the run going, and close then asks its own question.
        run.Send("no");
        run.Send("close");
        ASSERT_TRUE(run.WaitForLine("程序正在更新中,确定要退出升级吗？ (yes/no)"));
        run.Send("yes");
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_FALSE(place.LobbyStarted());
    }
    HaldorRun run(place);
    ASSERT_TRUE(run.WaitForLine("正在连接 1 号游戏服务器 "));
    run.Send("skip");
    ASSERT_TRUE(run.WaitForLine("(yes/no)"));
    // Confirming the skip starts the lobby.
    run.Send("yes");
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted());
}

TEST_F(UpdateFlowTest, StalledServerIsLeftByTheWatchdog) {
    testhttp::Server good;
    UpdateSite good_site(good);
    good_site.VersionFile("3", "3", {good_site.Address()});
    good_site.FileList("3", "3", {});
    // The first server's version file exists but stalls. The watchdog gives up on it and the run
    // goes to the second server, whose list of 3 is fetched once.
    server.addFile("/update/VerAndUrl.xml", "");
    server.setFault("/update/VerAndUrl.xml", Fault::stall());
    place.SetState("3", {site.Address(), good_site.Address()});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("正在连接 2 号游戏服务器 ")) << run.Transcript();
    EXPECT_TRUE(place.LobbyStarted());
    EXPECT_EQ(good.log().countFor("/update/3/FileConfig.xml"), 1);
}

}  // namespace
}  // namespace haldor
