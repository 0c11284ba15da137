// The engine in an installation where somebody planted links: symbolic links to a folder outside
// the installation (in the installation, below the staging folder, or as the staging folder
// itself) and hard links to outside files at the names it writes. Nothing may be written outside,
// and a refusal names the link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "lobby/app/download_settings.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/version_check.h"
#include "lobby/download/atomic_file.h"
#include "lobby/download/download_game.h"
#include "lobby/download/engine_test_support.h"
#include "runtime/file.h"
#include "runtime/md5.h"
#include "runtime/strings.h"
#include "runtime/test_folder.h"
#include "tools/testhttp/server.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;

class PlantedLinkTest : public testing::EngineTest {
protected:
    // Points the update check at the test server, and snapshots an outside folder holding one
    // victim file so that any change outside can be detected.
    PlantedLinkTest() {
        versionCheck().updateServerUrl = server.url("");
        rt::File::saveContent(outside / "victim.dll", "outside");
        before = outsideFiles();
    }

    // Publishes one game "fish" of these files ("\"-separated path, body).
    void publish(const std::map<std::string, std::string>& files) {
        // Builds an update.ini listing every file of game "fish" with its digest. Each body is
        // served under the 1_0_1 folder with forward slashes, as FileJob::address asks for it.
        std::string list;
        for (const auto& [path, body] : files) {
            list += "<f dep=\"fish\" md5=\"" + rt::md5Hex(body) + "\">" + path + "</f>";
            server.addFile("/1_0_1" + rt::replaceAll(path, "\\", "/"), body);
        }
        server.addFile("/1_0_1/update.ini", list);
    }

    void downloadFish() {
        // First waits for the update check to finish or fail, then for the first entry of the
        // download list to reach kModuleFinished.
        engine->toDownload("");
        runUntil([this] { return engine->updateState == 2 || !errors().empty(); });
        engine->downloadGames(names({"fish"}));
        runUntil([this] {
            return engine->downloadList->get(0).get("state").toInt() >=
                   DownloadGame::kModuleFinished;
        });
    }

    std::map<std::string, std::string> outsideFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(outside.path())) {
            // Folders are recorded with empty contents, so a new folder or a changed file changes
            // the map.
            files[entry.path().string()] =
                entry.is_regular_file() ? rt::File::getContent(entry.path().string()) : "";
        }
        return files;
    }

    // The game was refused with one error naming the link, and nothing outside changed.
    void expectRefused(const std::string& link) {
        EXPECT_FALSE(installed("fish"));
        ASSERT_FALSE(errors().empty());
        // The third argument of the first reported error holds the message text.
        const std::string message = errors().front().args[2];
        EXPECT_NE(message.find(link + " is a symbolic link"), std::string::npos) << message;
        EXPECT_EQ(outsideFiles(), before);
    }

    std::string inst(const std::string& relative) const {
        // appPath ends with a separator, so a relative path is appended directly.
        return installPaths().appPath + relative;
    }

    testhttp::Server server;
    rt::testing::TestFolder outside;
    std::map<std::string, std::string> before;
};

TEST_F(PlantedLinkTest, AGameFolderThatIsALinkIsNeverWrittenThrough) {
    publish({{"\\fish\\data\\deeper\\a.dll", "server bytes"}});
    fs::create_directories(inst("fish"));
    // The linked folder sits between the game folder and the file's own folder, so the link is met
    // partway down.
    fs::create_directory_symlink(outside.path(), inst("fish/data"));
    downloadFish();
    expectRefused(inst("fish/data"));
    // The download itself was staged in the installation's own staging folder.
    EXPECT_EQ(rt::File::getContent(inst("app_update/fish/data/deeper/a.dll")), "server bytes");
}

TEST_F(PlantedLinkTest, AFolderOfTheInstallationThatIsALinkIsNeverWrittenThrough) {
    publish({{"\\linked\\victim.dll", "server bytes"}});
    fs::create_directory_symlink(outside.path(), inst("linked"));
    downloadFish();
    expectRefused(inst("linked"));
}

TEST_F(PlantedLinkTest, AStagingFolderThatIsALinkIsNeverWrittenThrough) {
    publish({{"\\fish\\a.dll", "server bytes"}});
    fs::create_directory_symlink(outside.path(), inst("app_update"));
    downloadFish();
    expectRefused(inst("app_update"));
    // The refusal comes before the installation's own game folder is created.
    EXPECT_FALSE(fs::exists(inst("fish")));
}

TEST_F(PlantedLinkTest, AFolderBelowTheStagingFolderThatIsALinkIsNeverWrittenThrough) {
    publish({{"\\fish\\a.dll", "server bytes"}});
    fs::create_directories(inst("app_update"));
    fs::create_directory_symlink(outside.path(), inst("app_update/fish"));
    downloadFish();
    expectRefused(inst("app_update/fish"));
}

TEST_F(PlantedLinkTest, HardLinksAtTheStagedAndInstalledNamesAreReplacedNotWritten) {
    publish({{"\\fish\\a.dll", "server bytes"}, {"\\fish\\b.dll", "more bytes"}});
    fs::create_directories(inst("fish"));
    fs::create_directories(inst("app_update/fish"));
    // Hard links to the victim sit at both the installed name and the staged name. The victim's
    // unchanged content shows both names were replaced, not written through.
    ASSERT_EQ(::link((outside / "victim.dll").c_str(), inst("fish/a.dll").c_str()), 0);
    ASSERT_EQ(::link((outside / "victim.dll").c_str(), inst("app_update/fish/b.dll").c_str()), 0);
    downloadFish();
    EXPECT_TRUE(installed("fish")) << (errors().empty() ? "" : errors().front().args[2]);
    EXPECT_EQ(rt::File::getContent(inst("fish/a.dll")), "server bytes");
    EXPECT_EQ(rt::File::getContent(inst("fish/b.dll")), "more bytes");
    EXPECT_EQ(outsideFiles(), before);
}

TEST(PlantedStagedLinkTest, AStagedFileThatIsALinkIsNeverInstalled) {
    rt::testing::TestFolder inst;
    rt::testing::TestFolder outside;
    rt::File::saveContent(outside / "victim.dll", "outside");
    fs::create_directories(inst / "app_update/fish");
    rt::File::saveContent(inst / "app_update/fish/a.dll", "staged");
    // The staged b.dll is a symbolic link to a file outside the installation.
    fs::create_symlink(outside / "victim.dll", inst / "app_update/fish/b.dll");
    download::FileSetReplacement set(inst.path(), inst.path());
    set.copy(inst / "app_update", "\\fish\\a.dll");
    try {
        set.copy(inst / "app_update", "\\fish\\b.dll");
        FAIL() << "a link was installed";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(inst / "app_update/fish/b.dll: it is a symbolic link"),
                  std::string::npos)
            << e.what();
    }
    // The accepted copy still commits after the refused one, and only it is installed.
    set.commit();
    EXPECT_EQ(rt::File::getContent(inst / "fish/a.dll"), "staged");
    EXPECT_FALSE(fs::exists(inst / "fish/b.dll"));
}

}  // namespace
}  // namespace lobby
