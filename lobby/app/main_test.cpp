/*
 * Tests start-up by calling Main::main against a fresh copy of the sample installation, with a
 * fake host that answers native calls by name and records every call. SetUp moves the working
 * folder into the copy and points the system folders at a scratch folder. TearDown waits for the
 * version-check thread, which shares state with the assertions, and restores the working folder.
 * Tests edit Client.ini before start-up and afterwards read the shared records, the settings
 * handed to the loop and the recorded calls.
 */
#include "lobby/app/main.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "lobby/app/app_windows.h"
#include "lobby/app/config.h"
#include "lobby/app/download_settings.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/lobby_test_support.h"
#include "lobby/app/lobby_window.h"
#include "lobby/app/login_window.h"
#include "lobby/app/screen_metrics.h"
#include "lobby/app/version_check.h"
#include "lobby/app/version_servers.h"
#include "lobby/app/window_test_support.h"
#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/cef/cef_settings.h"
#include "lobby/bindings/fake_host.h"
#include "runtime/bytes.h"
#include "runtime/class_info.h"
#include "runtime/file.h"
#include "runtime/file_system.h"
#include "runtime/record.h"
#include "runtime/strings.h"
#include "runtime/test_folder.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;

// Resolved from this source file's folder, so the tests do not depend on the folder they run from.
const fs::path kSampleInstall = fs::path(__FILE__).parent_path() / "../../examples/install";

// Answers the first argument unchanged, so the fake text conversions keep text as it was; it
// answers null when called with no arguments.
rt::Value identity(std::span<const rt::Value> args) {
    return args.empty() ? rt::Value() : args[0];
}

// Start-up in a copy of the sample installation, with a fake browser host and system library.
class MainTest : public testing::LobbyTest {
protected:
    void SetUp() override {
        // Each test gets its own copy, since start-up deletes files and tests edit Client.ini.
        fs::copy(kSampleInstall, install.path(), fs::copy_options::recursive);
        previousFolder = fs::current_path();
        // Start-up finds the installation from the working folder, as the short-path test shows.
        fs::current_path(install.path());
        // Both system folders point into a scratch folder, so start-up never reads or writes the
        // machine's own folders.
        setenv("SystemRoot", (system / "Windows").c_str(), 1);
        setenv("APPDATA", (system / "AppData").c_str(), 1);
        host.answer("cef_ansi2unicode", bindings::FakeHost::Answer(identity));
        host.answer("cef_unicode2ansi", bindings::FakeHost::Answer(identity));
        // The default is a first copy; the single-instance tests override this answer.
        host.answer("cef_app_registeinstance", rt::Value(true));
        host.answer("display_get_screen_size",
                    rt::Value(rt::Record::of({{"w", 1920}, {"h", 1080}})));
        // One metric code answers 1040 and another 23, which the first test expects back as
        // windowFullHeight and captionHeight; any other code answers 4.
        host.answer("cef_getsystemmetrics", [](std::span<const rt::Value> args) {
            switch (args[0].toInt()) {
                case 17:
                    return rt::Value(1040);
                case 4:
                    return rt::Value(23);
                default:
                    return rt::Value(4);
            }
        });
    }
    void TearDown() override {
        // The check's thread may still be writing the shared version state, so it must end before
        // the working folder moves back.
        if (versionCheck().thread) versionCheck().thread->join();
        fs::current_path(previousFolder);
    }
    void setClientValue(const std::string& element) {
        const std::string path = install / "Client.ini";
        std::string text = rt::File::getContent(path);
        // Inserts the element before the last "</", the root's closing tag, so it becomes the
        // root's last child; "<c><a/></c>" becomes "<c><a/><x>1</x></c>". A file with no "</"
        // makes rfind give npos, and insert then throws.
        text.insert(text.rfind("</"), element);
        rt::File::saveContent(path, text);
    }
    rt::Ref<cef::CefSettings> settingsGiven() {
        const auto calls = host.calls("cef_app_main");
        // Null unless cef_app_main was called exactly once, so a start that ended early fails the
        // tests' not-null checks.
        return calls.size() == 1 ? calls[0].args[1].as<cef::CefSettings>() : nullptr;
    }

    rt::testing::TestFolder install;
    rt::testing::TestFolder system;
    fs::path previousFolder;
};

TEST_F(MainTest, StartUpSetsPathsMetricsAndBrowserSettingsThenEntersTheLoop) {
    Main::main();
    // The version check runs at once and moves the current server on as servers fail; let it end
    // before reading what it shares.
    ASSERT_NE(versionCheck().thread, nullptr);
    versionCheck().thread->join();
    EXPECT_EQ(installPaths().appPath, install.path() + "/");
    EXPECT_EQ(screenMetrics().screenWidth, 1920);
    EXPECT_EQ(screenMetrics().windowFullHeight, 1040);
    // These are four fifths of the fake screen width of 1920 and of the 1040 full height.
    EXPECT_EQ(screenMetrics().windowInitW, 1536);
    EXPECT_EQ(screenMetrics().windowInitH, 832);
    EXPECT_EQ(screenMetrics().captionHeight, 23);
    EXPECT_EQ(downloadSettings().updateLocalRoot, installPaths().appPath + "app_update");
    EXPECT_EQ(versionCheck().serverUrls, builtInVersionServers());
    const std::vector<std::string> servers = builtInVersionServers();
    EXPECT_NE(std::find(servers.begin(), servers.end(), versionCheck().currentServerUrl),
              servers.end())
        << versionCheck().currentServerUrl;
    EXPECT_EQ(versionCheck().httpEtag.rfind("?r=0", 0), 0u) << versionCheck().httpEtag;
    EXPECT_EQ(installPaths().localRes, "resource");
    ASSERT_NE(appWindows().gamesWindow, nullptr);
    EXPECT_EQ(appWindows().gamesWindow->size(), 0);

    rt::Ref<cef::CefSettings> settings = settingsGiven();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->locale, "en-US");
    // The sample's configuration yields level 0.
    EXPECT_EQ(settings->logSeverity, 0);
    ASSERT_EQ(settings->extraPluginPaths->size(), 1);
    // The expected path is the app path with every "/" turned to "\", followed by the plugin file.
    EXPECT_EQ(settings->extraPluginPaths->get(0).toString(),
              rt::replaceAll(installPaths().appPath, "/", "\\") + "plugin\\NPSWF32.dll");
    // The instance registers under the product value from the sample configuration, passed through
    // the identity conversion.
    EXPECT_EQ(host.calls("cef_app_registeinstance")[0].args[0], rt::Value("Morvick Lobby"));
    EXPECT_FALSE(cef::CefApp::onQuit.isNull());
}

TEST_F(MainTest, BuiltInServersFollowTheConfiguredOnes) {
    for (const std::string& server : builtInVersionServers()) {
        // The built-in servers are local addresses, so no test reaches an outside server.
        EXPECT_TRUE(server.starts_with("http://127.0.0.1:")) << server;
        EXPECT_TRUE(server.ends_with("/version/")) << server;
    }
    // Two configured servers joined by "|"; they fill the first two places, and the built-in list
    // follows from its first entry.
    setClientValue("<ver_url>http://127.0.0.1:1/a/|http://127.0.0.1:2/b/</ver_url>");
    // Only the leading integer counts: leadingInt reads 3 and stops at the space.
    setClientValue("<logSeverity>3 (warnings)</logSeverity>");
    Main::main();
    ASSERT_EQ(versionCheck().serverUrls.size(), 10u);
    EXPECT_EQ(versionCheck().serverUrls[0], "http://127.0.0.1:1/a/");
    EXPECT_EQ(versionCheck().serverUrls[1], "http://127.0.0.1:2/b/");
    EXPECT_EQ(versionCheck().serverUrls[2], builtInVersionServers()[0]);
    EXPECT_EQ(settingsGiven()->logSeverity, 3);
}

// A log level too large for an integer gives no level; start-up goes on into the loop.
TEST_F(MainTest, AnOutOfRangeLogSeverityGivesNoLevelAndStartUpGoesOn) {
    // 99999999999 is past 2147483647, the largest int32_t, so from_chars reports out of range and
    // the level falls back to 0.
    setClientValue("<logSeverity>99999999999</logSeverity>");
    Main::main();
    ASSERT_NE(settingsGiven(), nullptr);
    EXPECT_EQ(settingsGiven()->logSeverity, 0);
}

// The version check's statics and the archive's entries are read and written by name like every
// other static of Main.
TEST_F(MainTest, VersionAndArchiveStaticsAreReadAndWrittenByName) {
    const rt::ClassInfo* info = rt::ClassInfo::find("Main");
    ASSERT_NE(info, nullptr);
    // The number 7 in the array is stored as the text "7" in the string vector and read back as
    // text.
    info->setStatic("update_ServerUrls_arr",
                    rt::Value(rt::Array::of({"http://127.0.0.1:1/version/", 7})));
    EXPECT_EQ(versionCheck().serverUrls,
              (std::vector<std::string>{"http://127.0.0.1:1/version/", "7"}));
    EXPECT_EQ(info->getStatic("update_ServerUrls_arr").asArray()->get(1), rt::Value("7"));

    // A record becomes the map of texts, and a one-element array becomes the vector.
    info->setStatic("updateVersion", rt::Value(rt::Record::of({{"fishing", "3"}})));
    EXPECT_EQ(versionCheck().updateVersion, (std::map<std::string, std::string>{{"fishing", "3"}}));
    info->setStatic("updateModules", rt::Value(rt::Array::of({"fishing"})));
    EXPECT_EQ(versionCheck().updateModules, std::vector<std::string>{"fishing"});
    EXPECT_EQ(info->getStatic("updateModules").asArray()->size(), 1);
    EXPECT_EQ(info->getStatic("updateVersion").get("fishing"), rt::Value("3"));

    EXPECT_TRUE(info->getStatic("resourceFilesData").isNull());
    const rt::Value page(rt::Bytes::of("<html>"));
    info->setStatic("resourceFilesData", rt::Value(rt::Record::of({{"lobby.html", page}})));
    ASSERT_TRUE(installPaths().resourceFilesData.has_value());
    // Equal get() pointers show the stored bytes are the value's own buffer.
    EXPECT_EQ(installPaths().resourceFilesData->at("lobby.html").get(), page.asBytes().get());
    EXPECT_EQ(info->getStatic("resourceFilesData").get("lobby.html"), page);
    // Setting null empties the optional.
    info->setStatic("resourceFilesData", rt::Value());
    EXPECT_FALSE(installPaths().resourceFilesData.has_value());
}

TEST_F(MainTest, ASecondCopyQuitsBeforeAnythingStarts) {
    host.answer("cef_app_registeinstance", rt::Value(false));
    Main::main();
    EXPECT_EQ(host.count("cef_app_quit"), 1);
    EXPECT_EQ(host.count("cef_app_main"), 0);
    // Neither a screen read nor a version thread happened, so nothing after the registration step
    // ran.
    EXPECT_EQ(host.count("display_get_screen_size"), 0);
    EXPECT_EQ(versionCheck().thread, nullptr);
}

TEST_F(MainTest, TheRunningInstanceRemovesWhatKilledRunsLeftAndNothingElse) {
    // Part files of a run that is over (a pid no process holds) and the updater's own names.
    pid_t over = -1;
    // Spawning /bin/true and waiting for it gives the pid of a process that has ended.
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    ASSERT_EQ(::posix_spawn(&over, "/bin/true", nullptr, nullptr, argv, environ), 0);
    ASSERT_EQ(::waitpid(over, nullptr, 0), over);
    // The leftover names end ".part<pid>_1", one in the app folder and one nested under
    // app_update; the kept names have no such ending.
    const std::string suffix = ".part" + std::to_string(over) + "_1";
    const std::vector<std::string> leftovers = {"UserSet.ini" + suffix,
                                                "app_update/minigame/data/level1.dat" + suffix};
    const std::vector<std::string> kept = {"Haldor.old", "Haldor.update.2",
                                           "minigame.dat.update.2"};
    for (const auto* names : {&leftovers, &kept}) {
        for (const std::string& name : *names) {
            // Parent folders are made first for the nested names.
            fs::create_directories(fs::path(install / name).parent_path());
            rt::File::saveContent(install / name, "x");
        }
    }

    // A second copy leaves them: the files may be the running instance's.
    host.answer("cef_app_registeinstance", rt::Value(false));
    Main::main();
    for (const std::string& name : leftovers) EXPECT_TRUE(fs::exists(install / name)) << name;

    host.answer("cef_app_registeinstance", rt::Value(true));
    // The second start in the same test runs as the registered copy, and only it removes the part
    // files.
    Main::main();
    for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(install / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(install / name)) << name;
}

TEST_F(MainTest, AShortPathIsReplacedByTheProgramFolder) {
    // A folder whose name has the "~" of a short path; the working folder moves into it before
    // start-up.
    const fs::path shortPath = install / "PROGRA~1";
    fs::create_directory(shortPath);
    fs::current_path(shortPath);
    // The test program's folder holds no installation, so the start ends at the settings.
    EXPECT_ANY_THROW(Main::main());
    // Start-up moved both the app path and the working folder to the test program's folder;
    // TearDown moves back.
    const std::string exeFolder = fs::path(rt::FileSystem::executablePath()).parent_path();
    EXPECT_EQ(installPaths().appPath, exeFolder + "/");
    EXPECT_EQ(fs::current_path(), exeFolder);
}

TEST_F(MainTest, InitMakesTheWindowsAndRegistersTheBossKey) {
    // The fake loop calls its first argument, the init callback, at once, so init runs inside
    // Main::main.
    host.answer("cef_app_main", [](std::span<const rt::Value> args) {
        args[0].call({});
        return rt::Value();
    });
    // The -1 answer makes registration fail; stdout is captured to find the trace.
    host.answer("cef_app_registerhotkey", rt::Value(-1));
    ::testing::internal::CaptureStdout();
    Main::main();
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(appWindows().lobbyWindow, nullptr);
    ASSERT_NE(appWindows().loginWindow, nullptr);
    EXPECT_EQ(appWindows().loginWindow->wndType, 0);
    EXPECT_TRUE(appWindows().browserSet->webSecurityDisabled);
    EXPECT_TRUE(appWindows().browserSet->universalAccessFromFileUrlsAllowed);
    const auto filters = host.calls("cef_app_setfilterpath");
    ASSERT_EQ(filters.size(), 1u);
    // The first filter comes from localRes, which is "resource" in the sample.
    EXPECT_EQ(filters[0].args[0].asArray()->get(0), rt::Value("/resource/"));
    EXPECT_EQ(filters[0].args[0].asArray()->get(1), rt::Value("/LobbyClientMain.swf"));
    // The sample's boss key is enabled; a failed registration is only traced.
    EXPECT_EQ(host.count("cef_app_registerhotkey"), 1);
    EXPECT_NE(out.find("hot key error"), std::string::npos) << out;

    // Quitting destroys the game windows that have a native window, once.
    rt::Ref<cef::CefWindow> open = rt::make<cef::CefWindow>();
    // Only the first window has a native handle, so the second must be left alone.
    open->_handle = 5;
    rt::Ref<cef::CefWindow> notYetOpen = rt::make<cef::CefWindow>();
    appWindows().gamesWindow->push(open);
    appWindows().gamesWindow->push(notYetOpen);
    // Calls made during start-up are cleared, so only the calls made by quitting are counted.
    host.clearCalls();
    // Quitting twice must still unregister the key and close the window only once.
    cef::CefApp::quit();
    cef::CefApp::quit();
    EXPECT_EQ(host.count("cef_app_unregisterhotkey"), 1);
    const auto closes = host.calls("cef_window_close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].args[0], rt::Value(5));
}

TEST_F(MainTest, TheBossKeyTogglesOnlyTheLoginWindowBeforeLogin) {
    host.answer("cef_app_main", [](std::span<const rt::Value> args) {
        args[0].call({});
        return rt::Value();
    });
    // Every window property query answers 1; with that, onHotkey takes the login-window branch, as
    // the shows below check.
    host.answer("window_get_prop", rt::Value(1));
    Main::main();
    // Native handles are set so each show call can be matched to its window.
    appWindows().loginWindow->_handle = 11;
    appWindows().lobbyWindow->_handle = 12;
    host.clearCalls();
    // Starting from false, the first press passes false and the second passes true.
    appWindows().isHotKey = false;
    Main::onHotkey();
    Main::onHotkey();
    const auto shows = host.calls("cef_window_show");
    ASSERT_EQ(shows.size(), 2u);
    // Both shows go to the login window, so the lobby window is never shown.
    for (const auto& call : shows) EXPECT_EQ(call.args[0], appWindows().loginWindow->_handle);
    EXPECT_EQ(shows[0].args[1], rt::Value(false));
    EXPECT_EQ(shows[1].args[1], rt::Value(true));
}

}  // namespace
}  // namespace lobby
