// The Debian package as a player gets it: built with cpack, unpacked into a scratch root with
// dpkg-deb (never installed on this machine), started through its launcher with a private HOME
// and XDG_DATA_HOME. The launcher seeds the player's installation from the package's copy and
// starts Haldor there, which updates it from the sample update server and starts MorvickNew;
// the sample tour downloads a game from the sample download server and plays it. Reinstalling
// the package leaves the player's installation as it is.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lobby/clientini/client_ini_file.h"
#include "lobby/e2e/sample_road.h"
#include "lobby/e2e/test_install.h"
#include "runtime/file.h"
#include "runtime/strings.h"
#include "tools/testhttp/server.h"

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = MORVICK_EXAMPLES;
struct ToolRun {
    int code = -1;
    std::string output;
};

// Runs a tool from PATH in `folder` and waits for it; its output goes to `log`.
ToolRun runTool(std::vector<std::string> argv, const fs::path& folder, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    if (rc != 0) {
        run.output = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = rt::File::getContent(log.string());
    return run;
}

std::string text(const fs::path& path) {
    return fs::exists(path) ? rt::File::getContent(path.string()) : std::string();
}

// The element `name` of a plain "Client.ini" replaced by `value`; fails the test when the
// element is missing.
std::string withElement(const std::string& client, const std::string& name,
                        const std::string& value) {
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const size_t from = client.find(open);
    const size_t to = client.find(close, from);
    EXPECT_TRUE(from != std::string::npos && to != std::string::npos) << name << " in " << client;
    if (from == std::string::npos || to == std::string::npos) return client;
    return client.substr(0, from + open.size()) + value + client.substr(to);
}

class PackageRoadE2eTest : public ::testing::Test {
protected:
    PackageRoadE2eTest() : install_(TestInstall::NoProgram{}) {}

    fs::path scratch() const { return install_.path("scratch"); }
    fs::path packageCopy() const { return scratch() / "usr/lib/morvick"; }
    fs::path userFolder() const { return install_.path("home/.local/share/morvick/installation"); }

    // Builds the package from this build and unpacks it into the scratch root.
    void buildAndUnpack() {
        const fs::path out = install_.path("package");
        fs::create_directories(out);
        const ToolRun cpack = runTool({MORVICK_CPACK, "-G", "DEB", "--config",
                                       MORVICK_BUILD_DIR "/CPackConfig.cmake", "-B", out.string()},
                                      MORVICK_BUILD_DIR, install_.path("cpack.log"));
        ASSERT_EQ(cpack.code, 0) << cpack.output;
        for (const auto& e : fs::directory_iterator(out)) {
            if (e.path().extension() == ".deb") deb_ = e.path();
        }
        ASSERT_FALSE(deb_.empty()) << cpack.output;
        ASSERT_NO_FATAL_FAILURE(unpack());
    }

    // dpkg-deb -x over the scratch root: what a reinstall does to the package's files.
    void unpack() {
        const ToolRun x = runTool({"dpkg-deb", "-x", deb_.string(), scratch().string()},
                                  install_.root(), install_.path("dpkg-deb.log"));
        ASSERT_EQ(x.code, 0) << x.output;
    }

    // The package's copy pointed at this test's servers, as scripts/run-sample points its copy,
    // after checking that the package ships loopback addresses only. The launcher seeds the
    // player's folder from this copy.
    void pointPackageAtServers() {
        const fs::path state = packageCopy() / "UpdateTemp.ini";
        std::string ini = text(state);
        const size_t temp1 = ini.find("\nTemp1=127.0.0.1:");
        ASSERT_NE(temp1, std::string::npos) << ini;
        const size_t end = ini.find('\n', temp1 + 1);
        ini = ini.substr(0, temp1) + "\nTemp1=127.0.0.1:" + std::to_string(updates_.port()) +
              ini.substr(end);
        ASSERT_NE(ini.find("\nURL=http://127.0.0.1:"), std::string::npos) << ini;
        rt::File::saveContent(state.string(), ini);

        const fs::path clientFile = packageCopy() / "Client.ini";
        ASSERT_NE(text(clientFile).substr(0, 1), "<") << "Client.ini is shipped scrambled";
        clientini::convertFile(clientFile.string(), clientFile.string(),
                               clientini::Direction::Unscramble);
        std::string client = text(clientFile);
        for (const char* element : {"<site>", "<download_url>", "<geteway_url>"}) {
            EXPECT_NE(client.find(std::string(element) + "http://127.0.0.1:"), std::string::npos)
                << element << " in " << client;
        }
        const std::string url = downloads_.url("/");
        client = withElement(client, "download_url", url);
        client = rt::replaceAll(client, "<download_url>",
                                "<ver_url>" + url + "</ver_url><download_url>");
        // A product name of this run's own: the single-instance check meets no other copy.
        client = withElement(client, "product", "MorvickPackage-" + std::to_string(getpid()));
        rt::File::saveContent(clientFile.string(), client);
    }

    // Starts the launcher as the desktop entry does, playing `tourFile`; checks that the updater
    // and the lobby ended well and the tour completed. Answers the run's output.
    std::string launch(const std::string& name, const std::string& tourFile) {
        return playRoad(install_, name, (scratch() / "usr/bin/morvick").string(), tourFile);
    }

    TestInstall install_;
    testhttp::Server updates_;
    testhttp::Server downloads_;
    fs::path deb_;
};

// What the package holds and declares: its installation folder without test equipment, the
// launcher, a desktop entry that validates and names the windows' class, the icon, and the
// run-time dependencies.
TEST_F(PackageRoadE2eTest, HoldsTheInstallationItsEntryAndItsDependencies) {
    ASSERT_NO_FATAL_FAILURE(buildAndUnpack());
    for (const char* file :
         {"MorvickNew", "Haldor", "libPexmorPlug.so", "libRavoPlug.so", "libSondrel.so",
          "libnpPlug.so", "libcefhx.so", "libsyslite.so", "libDownLoadGame.so", "libZorbtools.so",
          "libmorvickrt.so.1", "libmsgloop.so.1", "libhost_windows.so", "Client.ini",
          "UpdateTemp.ini", "UserSet.ini", "resource/lobby.html"}) {
        EXPECT_TRUE(fs::exists(packageCopy() / file)) << file;
    }
    for (const char* file :
         {"fakegame", "clientini", "updatetemp", "testhttpd", "libtesthost_cefhx.so",
          "libcffiprobe.so", "libmorvickrt.so", "libmsgloop.so"}) {
        EXPECT_FALSE(fs::exists(packageCopy() / file)) << file;
    }
    EXPECT_TRUE(fs::exists(scratch() / "usr/bin/morvick"));
    EXPECT_TRUE(fs::exists(scratch() / "usr/share/icons/hicolor/scalable/apps/morvick.svg"));

    const fs::path entry = scratch() / "usr/share/applications/morvick.desktop";
    const ToolRun validate =
        runTool({"desktop-file-validate", entry.string()}, install_.root(), install_.path("v.log"));
    EXPECT_EQ(validate.code, 0) << validate.output;
    EXPECT_EQ(validate.output, "");
    const std::string desktop = text(entry);
    for (const char* line :
         {"\nExec=morvick\n", "\nIcon=morvick\n", "\nStartupWMClass=MorvickNew\n"}) {
        EXPECT_NE(desktop.find(line), std::string::npos) << line << " in " << desktop;
    }

    const ToolRun depends = runTool({"dpkg-deb", "-f", deb_.string(), "Depends"}, install_.root(),
                                    install_.path("depends.log"));
    ASSERT_EQ(depends.code, 0) << depends.output;
    for (const char* package : {"chromium", "fonts-noto-cjk | fonts-wqy-microhei", "libcurl4",
                                "libc6", "libstdc++6", "libx11-6", "libdbus-1-3", "libssl3"}) {
        EXPECT_NE(depends.output.find(package), std::string::npos)
            << package << " in " << depends.output;
    }
}

// The sample road from the package's files; a second start after reinstalling the package
// neither reseeds nor changes the player's settings and updated files.
TEST_F(PackageRoadE2eTest, PlaysTheSampleRoadAndKeepsThePlayersFolderOverAReinstall) {
    ASSERT_NO_FATAL_FAILURE(buildAndUnpack());
    serveSampleServers(kExamples, updates_, downloads_);
    ASSERT_NO_FATAL_FAILURE(pointPackageAtServers());

    const std::string first = launch("road", (kExamples / "sample-tour.txt").string());
    if (HasFailure()) return;
    EXPECT_NE(first.find("morvick: seeded " + userFolder().string()), std::string::npos) << first;
    // The updater moved the player's folder to version 2; the downloaded game ran from it.
    EXPECT_NE(text(userFolder() / "UpdateTemp.ini").find("CurrentVersion=2"), std::string::npos);
    EXPECT_EQ(text(userFolder() / "resource/lobby/release.js"),
              text(kExamples / "update-server/update/1/resource/lobby/release.js"));
    EXPECT_EQ(text(userFolder() / "minigame/index.html"),
              text(kExamples / "download-server/1_0_1/minigame/index.html"));
    expectGamePlayed(install_);
    // The package's copy stays as it was unpacked.
    EXPECT_NE(text(packageCopy() / "UpdateTemp.ini").find("CurrentVersion=1"), std::string::npos);
    EXPECT_FALSE(fs::exists(packageCopy() / "minigame"));

    const std::string settings = text(userFolder() / "UserSet.ini");
    const std::string client = text(userFolder() / "Client.ini");
    const std::string state = text(userFolder() / "UpdateTemp.ini");
    ASSERT_NE(settings.find("<games>fishing,minigame</games>"), std::string::npos) << settings;

    ASSERT_NO_FATAL_FAILURE(unpack());
    const std::string second = launch("again", writeQuitTour(install_));
    EXPECT_EQ(second.find("morvick: seeded"), std::string::npos) << second;
    EXPECT_EQ(text(userFolder() / "UserSet.ini"), settings);
    EXPECT_EQ(text(userFolder() / "Client.ini"), client);
    EXPECT_EQ(text(userFolder() / "UpdateTemp.ini"), state);
    EXPECT_TRUE(fs::exists(userFolder() / "minigame/minigame.exe"));
}

}  // namespace
}  // namespace e2e
