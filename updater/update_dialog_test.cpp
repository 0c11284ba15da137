#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tools/testhttp/server.h"
#include "updater/dialog_fixture.h"
#include "updater/local_file.h"

namespace haldor {
namespace {

using testhttp::Fault;

// The answers to the file list of the installed version: fetched, or not, with the server's
// maximum version above, at or below the installed one.
class FileListOutcomeTest : public DialogTest {};

TEST_F(FileListOutcomeTest, AFetchedListInstallsItsFilesStepsAndStartsTheLobby) {
    install.Write("game/old.dat", "old content");
    site.VersionFile("4", "4", {site.Address()});
    auto a = site.File("3", "a.dll", "version four library");
    auto changed = site.File("3", "old.dat", "new content", "game");
    site.FileList("3", "4", {a, changed});
    site.FileList("4", "4", {});
    SetState("3", {site.Address()});

    Start();
    ASSERT_TRUE(RunToEnd()) << Status();
    EXPECT_TRUE(view.Saw("status", "需更新文件总数: 2,文件总长度: 0 KB"));
    EXPECT_TRUE(view.Saw("status", "下载文件成功 [a.dll]"));
    EXPECT_TRUE(view.Saw("status", "下载文件成功 [old.dat]"));
    EXPECT_TRUE(view.Saw("status", "升级下一个版本 4"));
    EXPECT_TRUE(view.Texts("box").empty());
    EXPECT_TRUE(view.Texts("failure").empty());
    EXPECT_TRUE(view.Saw("progress", "100% (2/2)"));
    EXPECT_EQ(install.Read("a.dll"), "version four library");
    EXPECT_EQ(install.Read("game/old.dat"), "new content");
    EXPECT_EQ(ReadLocalFile(install / "game/old.dat")->write_time, changed.file_time);
    EXPECT_FALSE(FileExists(install / "a.dll.update.3"));
    EXPECT_EQ(Ini("Version", "CurrentVersion"), "4");
    EXPECT_EQ(desktop.lobby_folders, std::vector<std::string>{install.path()});
    EXPECT_TRUE(desktop.pages.empty());
    EXPECT_EQ(desktop.end_now_calls, 0);
    EXPECT_EQ(server.log().countFor("/update/3/FileConfig.xml"), 1);
    EXPECT_EQ(server.log().countFor("/update/4/FileConfig.xml"), 1);
}

TEST_F(FileListOutcomeTest, AMissingListBelowTheMaximumOpensTheHomePageWithoutTheLobby) {
    site.VersionFile("9", "9", {site.Address()});
    SetState("3", {site.Address()}, "http://127.0.0.1/home");

    Start();
    ASSERT_TRUE(RunToEnd()) << Status();
    EXPECT_EQ(view.Texts("box"), std::vector<std::string>{
                                     "很抱歉，您的游戏当前版本太旧了，请到游戏官网重新下载安装！"});
    EXPECT_EQ(desktop.pages, std::vector<std::string>{"http://127.0.0.1/home"});
    EXPECT_TRUE(desktop.lobby_folders.empty());
    EXPECT_EQ(server.log().countFor("/update/3/FileConfig.xml"), 1);
    EXPECT_EQ(Ini("Version", "CurrentVersion"), "3");
}

TEST_F(FileListOutcomeTest, AMissingListAtTheMaximumMovesToTheNextServer) {
    testhttp::Server second;
    UpdateSite second_site(second);
    site.VersionFile("3", "3", {site.Address()});
    second_site.VersionFile("3", "3", {second_site.Address()});
    second_site.FileList("3", "3", {});
    SetState("3", {site.Address(), second_site.Address()});

    Start();
    ASSERT_TRUE(RunToEnd()) << Status();
    EXPECT_EQ(view.Texts("status"),
              (std::vector<std::string>{"正在连接 1 号游戏服务器 ", "正在连接 2 号游戏服务器 "}));
    EXPECT_EQ(server.log().countFor("/update/3/FileConfig.xml"), 1);
    EXPECT_EQ(second.log().countFor("/update/3/FileConfig.xml"), 1);
    EXPECT_EQ(Ini("Temp", "Temp1"), second_site.Address());
    EXPECT_EQ(desktop.lobby_folders.size(), 1u);
    EXPECT_TRUE(view.Texts("box").empty());
}

TEST_F(FileListOutcomeTest, AMissingListAboveTheMaximumStartsTheLobby) {
    site.VersionFile("3", "3", {site.Address()});
    SetState("5", {site.Address()});

    Start();
    ASSERT_TRUE(RunToEnd()) << Status();
    EXPECT_EQ(server.log().countFor("/update/5/FileConfig.xml"), 1);
    EXPECT_EQ(desktop.lobby_folders.size(), 1u);
    EXPECT_TRUE(desktop.pages.empty());
    EXPECT_TRUE(view.Texts("box").empty());
    EXPECT_EQ(Ini("Version", "CurrentVersion"), "5");
}

using WatchdogTest = DialogTest;

// Fifteen two-second ticks without new bytes leave the server; the loop's clock is moved on by
// hand, one tick at a time. The version file's transfer never reports bytes to the watchdog, so
// one that stops counts from its start.
TEST_F(WatchdogTest, FifteenTicksWithoutBytesSwitchToTheNextServer) {
    testhttp::Server second;
    UpdateSite second_site(second);
    second_site.VersionFile("3", "3", {second_site.Address()});
    second_site.FileList("3", "3", {});
    // The head comes at once and the body stops after a few bytes: neither of the request's own
    // stall limits ends it within the watchdog's time.
    site.VersionFile("3", "3", {});
    server.setFault("/update/VerAndUrl.xml", Fault::pauseMidBody(10, std::chrono::hours(1)));
    SetState("3", {site.Address(), second_site.Address()});

    Start();
    ASSERT_TRUE(PumpUntil([&] { return server.log().countFor("/update/VerAndUrl.xml") == 1; }));
    // Real time may add a tick of its own while the test runs; two are allowed for.
    const int quiet_ticks = CAutoUpdateClientDlg::kWatchdogTicks - 3;
    for (int tick = 0; tick < quiet_ticks; ++tick) {
        ml_clock_advance(2000);
        ml_pump(0, nullptr);
    }
    EXPECT_EQ(Status(), "正在连接 1 号游戏服务器 ");
    EXPECT_EQ(second.log().size(), 0u);
    for (int tick = quiet_ticks; tick < CAutoUpdateClientDlg::kWatchdogTicks; ++tick) {
        ml_clock_advance(2000);
        ml_pump(0, nullptr);
    }
    EXPECT_EQ(Status(), "正在连接 2 号游戏服务器 ");
    ASSERT_TRUE(RunToEnd()) << Status();
    EXPECT_EQ(second.log().countFor("/update/3/FileConfig.xml"), 1);
    EXPECT_EQ(server.log().size(), 1u) << "the stalled server is asked nothing more";
    EXPECT_EQ(desktop.lobby_folders.size(), 1u);
}

using Md5Test = DialogTest;

TEST_F(Md5Test, AMismatchInstallsNothingAndShowsTheFailureBoxUntilAChoice) {
    install.Write("new.dll", "installed bytes");
    site.VersionFile("4", "4", {site.Address()});
    auto f = site.File("3", "new.dll", "served bytes");
    f.md5 = Md5Of("other bytes");
    site.FileList("3", "4", {f});
    SetState("3", {site.Address()});

    Start();
    ASSERT_TRUE(PumpUntil([&] { return !view.Texts("failure").empty(); })) << Status();
    const std::string download = install / "new.dll.update.3";
    const std::string listed =
        fmt::format("MD5检验失败，正在更新的版本号[3],XML配置文件名[new.dll],MD5=[{}]", f.md5);
    const std::string computed =
        fmt::format("MD5检验失败，正在更新的版本号[3],下载到本地的的文件名[{}],MD5=[{}]", download,
                    Md5Of("served bytes"));
    EXPECT_TRUE(view.Saw("status", listed));
    EXPECT_TRUE(view.Saw("status", computed));
    EXPECT_EQ(view.Texts("failure"), std::vector<std::string>{computed});
    std::string log = install.Read("UpdateLog.log");
    EXPECT_NE(log.find(listed), std::string::npos) << log;
    EXPECT_NE(log.find(computed), std::string::npos) << log;
    EXPECT_EQ(install.Read("new.dll"), "installed bytes");
    EXPECT_NE(ReadLocalFile(install / "new.dll")->write_time, f.file_time);
    EXPECT_FALSE(FileExists(download));

    // No further transfer starts while the box waits, however long.
    const std::size_t requests = server.log().size();
    ml_clock_advance(60'000);
    ml_pump(0, nullptr);
    EXPECT_EQ(server.log().size(), requests);
    EXPECT_FALSE(dialog->ended());

    view.actions()->OnFailureExit();
    EXPECT_TRUE(view.Saw("hide", ""));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(desktop.lobby_folders.empty());
    EXPECT_EQ(Ini("Version", "CurrentVersion"), "3");
}

// Between the decision to start the lobby and its start the window is closed for kLobbyDelayMs
// of the loop's clock, while the loop keeps running: no flow step, no transfer and no choice
// happens meanwhile, and a close of the window waits for the lobby.
class LobbyWaitTest : public DialogTest {};

TEST_F(LobbyWaitTest, SkipClosesAtOnceAndStartsTheLobbyAfterTheWaitOnTheLoopsClock) {
    site.VersionFile("4", "4", {site.Address()});
    server.setFault("/update/3/FileConfig.xml", Fault::stall());
    SetState("3", {site.Address()});

    Start();
    ASSERT_TRUE(PumpUntil([&] { return server.log().countFor("/update/3/FileConfig.xml") == 1; }));
    view.actions()->OnSkipButton();
    ASSERT_EQ(view.Texts("ask").back(), "确定不准备更新最新的版本，直接进入游戏大厅吗？");
    const int paints = view.paints();
    const std::uint64_t decided_ms = ml_clock_now_ms();
    ASSERT_TRUE(view.Answer(true));
    EXPECT_TRUE(desktop.lobby_folders.empty()) << "the wait does not block the answer";
    const int answered_paints = view.paints();
    EXPECT_EQ(answered_paints, paints + 1) << "the button is drawn released";

    // During the wait the buttons, the exit spot and the failure box take no choice, and a close
    // from the system waits for the lobby.
    view.actions()->OnCloseButton();
    view.actions()->OnSwitchButton();
    view.actions()->OnExitSpot();
    view.actions()->OnFailureRetry();
    view.actions()->OnSystemClose();
    EXPECT_FALSE(view.Answer(true)) << "no question is asked";
    ml_clock_advance(CAutoUpdateClientDlg::kLobbyDelayMs);
    ASSERT_TRUE(PumpUntil([&] { return !desktop.lobby_folders.empty(); }));
    EXPECT_GE(desktop.lobby_at_ms, decided_ms + CAutoUpdateClientDlg::kLobbyDelayMs);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(desktop.lobby_folders, std::vector<std::string>{install.path()});
    EXPECT_EQ(desktop.end_now_calls, 0);
    EXPECT_EQ(view.paints(), answered_paints) << "nothing of the flow ran";
    EXPECT_EQ(server.log().size(), 2u) << "no request after the decision";
    EXPECT_EQ(Ini("Version", "CurrentVersion"), "3");
}

// A download that trickles in when the lobby is chosen writes nothing more during the wait, and
// its partial file goes with the close. Here the wait runs on real time, so that the server's
// bytes have time to arrive.
TEST_F(LobbyWaitTest, ADownloadInFlightStopsForTheWait) {
    site.VersionFile("4", "4", {site.Address()});
    const std::string content(200000, 'b');
    site.FileList("3", "4", {site.File("3", "big.bin", content)});
    server.setFault("/update/3/big.bin", Fault::slowBody(20000));
    SetState("3", {site.Address()});
    const std::string download = install / "big.bin.update.3";
    auto written = [&] {
        std::string bytes = FileExists(download) ? install.Read("big.bin.update.3") : "";
        return std::count(bytes.begin(), bytes.end(), 'b');
    };

    Start();
    // The first request learns the length, five ranges follow.
    ASSERT_TRUE(PumpUntil([&] {
        return written() > 0 && server.log().countFor("/update/3/big.bin") == 6;
    })) << Status();
    view.actions()->OnSkipButton();
    ASSERT_TRUE(view.Answer(true));
    const auto written_at_decision = written();
    const std::size_t requests = server.log().size();
    ASSERT_TRUE(PumpUntil([&] { return !desktop.lobby_folders.empty(); }));
    EXPECT_EQ(written(), written_at_decision);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(server.log().size(), requests);
    EXPECT_FALSE(FileExists(download)) << "the stopped download went with the close";
    EXPECT_FALSE(FileExists(install / "big.bin"));
}

// The flow's own road to the lobby (the maximum version reached) waits as well, after two
// transfers that each began at least one transfer-timer period after the one before.
TEST_F(LobbyWaitTest, TheMaximumVersionReachedStartsTheLobbyAfterTheWait) {
    site.VersionFile("3", "3", {site.Address()});
    site.FileList("3", "3", {});
    SetState("3", {site.Address()});

    const std::uint64_t started_ms = ml_clock_now_ms();
    Start();
    ASSERT_TRUE(RunToEnd()) << Status();
    EXPECT_GE(desktop.lobby_at_ms, started_ms + 2 * 100 + CAutoUpdateClientDlg::kLobbyDelayMs);
    EXPECT_EQ(desktop.lobby_folders.size(), 1u);
    EXPECT_EQ(server.log().size(), 2u);
}

}  // namespace
}  // namespace haldor
