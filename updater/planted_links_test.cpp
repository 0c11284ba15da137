// The real Haldor in an installation where somebody planted links: a folder named by a file's
// LocalPath that is a symbolic link to a folder outside, and a hard link to an outside file at a
// target's name. Nothing may be written outside; a refusal names the link and fails the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tools/testhttp/server.h"
#include "updater/flow_fixture.h"
#include "updater/test_folder.h"

namespace haldor {
namespace {

namespace fs = std::filesystem;

constexpr char kFailureBox[] = "(skip=跳过 retry=重试 exit=退出)";

class PlantedLinkTest : public ::testing::Test {
protected:
    PlantedLinkTest() { outside.Write("victim.bin", "outside"); }

    // Version 3 lists the files; version 4 is the newest.
    void Publish(const std::vector<CUpdateFile>& files) {
        site.VersionFile("4", "4", {site.Address()});
        site.FileList("3", "4", files);
        site.FileList("4", "4", {});
        place.SetState("3", {site.Address()});
    }

    void ExpectOutsideUntouched() {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(outside.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"victim.bin"});
        EXPECT_EQ(outside.Read("victim.bin"), "outside");
    }

    testhttp::Server server;
    UpdateSite site{server};
    Installation place;
    TestFolder outside;
};

TEST_F(PlantedLinkTest, ALocalPathThatIsALinkFailsTheFileNamingTheLink) {
    fs::create_directory_symlink(outside.path(), place.dir() / "linked");
    fs::create_directories(place.dir() / "data");
    fs::create_directory_symlink(outside.path(), place.dir() / "data/sub");
    for (const auto& [local_path, link] :
         {std::pair{"linked", "linked"}, std::pair{"data/sub/deeper", "data/sub"}}) {
        Publish({site.File("3", "victim.bin", "server bytes", local_path)});
        HaldorRun run(place);
        ASSERT_TRUE(run.WaitForLine(kFailureBox)) << run.Transcript();
        EXPECT_TRUE(run.Saw(place.dir() / (std::string(link) + " is a symbolic link")))
            << run.Transcript();
        EXPECT_TRUE(run.Saw("下载文件失败[victim.bin], 错误代码 [7]")) << run.Transcript();
        run.Send("exit");
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "3");
        ExpectOutsideUntouched();
    }
}

TEST_F(PlantedLinkTest, AHardLinkAtATargetIsReplacedNeverWrittenThrough) {
    ASSERT_EQ(::link((outside / "victim.bin").c_str(), (place.dir() / "h.bin").c_str()), 0);
    Publish({site.File("3", "h.bin", "server bytes")});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    EXPECT_EQ(place.dir().Read("h.bin"), "server bytes");
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "4");
    ExpectOutsideUntouched();
}

}  // namespace
}  // namespace haldor
