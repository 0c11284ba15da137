/*
 * Exercises HeldFolder on a temporary tree. The cases cover making nested folders, creating files
 * new and renaming them over a hard link, refusing symbolic links at every depth and ".." paths,
 * and opening the held folder itself through a link. The parameterised fixture runs each case once
 * with openat2 tried first and once with the walk alone. A file outside the tree shows that
 * nothing is written through.
 */
#include "platform/shared/held_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/test_folder.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every case runs twice: with openat2 first (the walk only finds what it refused) and with the
// part-by-part walk alone, as on a kernel without openat2.
class HeldFolderTest : public ::testing::TestWithParam<bool> {
protected:
    HeldFolderTest() {
        // Set before any folder call, because the flag is process-wide.
        HeldFolder::useOpenat2(GetParam());
        fs::create_directory(root);
        fs::create_directory(outside);
        write(outside + "/victim", "outside");
    }
    // Restored so later tests in the process start from the default.
    ~HeldFolderTest() override { HeldFolder::useOpenat2(true); }

    HeldFolder held() {
        auto folder = HeldFolder::open(root);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(folder) << folder.error();
        return std::move(folder).value();
    }

    rt::testing::TestFolder top;
    // root and outside are siblings in top. Both "../outside" from root and "../../outside" from
    // root/game lead to outside.
    std::string root = top / "inst";
    std::string outside = top / "outside";
};

TEST_P(HeldFolderTest, FoldersAreMadeAndFilesCreatedNewThenRenamedIntoPlace) {
    HeldFolder inst = held();
    // Fails because game does not exist yet and Missing::Fail is the default.
    EXPECT_FALSE(inst.folder("game/data"));
    // The doubled slash, "." and trailing slash are dropped, so the path reads root/game/data, as
    // the next check shows.
    auto data = inst.folder("game//./data/", HeldFolder::Missing::Create);
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->path(), root + "/game/data");
    auto file = data->createFile("a.part", 0644);
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ(::write(file->get(), "new", 3), 3);
    ASSERT_TRUE(file->close());
    EXPECT_FALSE(data->createFile("a.part", 0644)) << "a name in use is never reused";

    // A hard link to an outside file at the target is replaced, never written through.
    ASSERT_EQ(::link((outside + "/victim").c_str(), (root + "/game/data/a.dat").c_str()), 0);
    EXPECT_TRUE(data->rename("a.part", *data, "a.dat"));
    EXPECT_TRUE(data->sync());
    EXPECT_EQ(read(root + "/game/data/a.dat"), "new");
    EXPECT_EQ(read(outside + "/victim"), "outside");
    EXPECT_TRUE(data->remove("a.dat"));
    EXPECT_TRUE(data->remove("a.dat")) << "nothing there is no failure";
}

TEST_P(HeldFolderTest, ALinkAnywhereBelowIsRefusedAndNamed) {
    fs::create_directories(root + "/game");
    // Relative targets resolve from the link's own folder, so root/game/data leads to outside.
    fs::create_directory_symlink("../../outside", root + "/game/data");
    fs::create_directory_symlink("../outside", root + "/linked");
    fs::create_directory(root + "/real");
    fs::create_directory_symlink("real", root + "/inner");  // even one that stays inside
    HeldFolder inst = held();
    struct Case {
        const char* below;
        std::string link;
    };
    for (const Case& c :
         {Case{"game/data", root + "/game/data"}, Case{"game/data/deeper", root + "/game/data"},
          Case{"linked", root + "/linked"}, Case{"inner/x", root + "/inner"}}) {
        // With Create the link must still be refused, not replaced by a new folder.
        for (auto missing : {HeldFolder::Missing::Fail, HeldFolder::Missing::Create}) {
            auto opened = inst.folder(c.below, missing);
            ASSERT_FALSE(opened) << c.below;
            EXPECT_NE(opened.error().find(c.link + " is a symbolic link"), std::string::npos)
                << opened.error();
        }
    }
    // Create made nothing through the links: outside still lists victim, and real has no x.
    EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "victim");
    EXPECT_FALSE(fs::exists(root + "/real/x"));

    // Refused before any system call: any ".." part fails, even one that would stay inside.
    auto climbing = inst.folder("game/../../outside");
    ASSERT_FALSE(climbing);
    EXPECT_NE(climbing.error().find("climbs out"), std::string::npos) << climbing.error();

    write(root + "/plain", "p");
    // openat on a plain file gives ENOTDIR, not ENOENT, so Create does not apply and refusal
    // reports the file.
    auto notFolder = inst.folder("plain/x", HeldFolder::Missing::Create);
    ASSERT_FALSE(notFolder);
    EXPECT_NE(notFolder.error().find(root + "/plain is not a folder"), std::string::npos)
        << notFolder.error();
}

TEST_P(HeldFolderTest, FilesAreNeverOpenedOrCreatedThroughALink) {
    fs::create_symlink(outside + "/victim", root + "/f.dat");
    HeldFolder inst = held();
    auto opened = inst.openFile("f.dat");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find(root + "/f.dat: it is a symbolic link"), std::string::npos)
        << opened.error();
    EXPECT_FALSE(inst.createFile("f.dat", 0644));
    // "../f.dat" is not a plain name.
    EXPECT_FALSE(inst.createFile("../f.dat", 0644));
    // A slash in the target name is refused before renameat runs.
    EXPECT_FALSE(inst.rename("f.dat", inst, "a/b"));

    // Renaming over the link replaces the link itself.
    auto made = inst.createFile("f.new", 0644);
    ASSERT_TRUE(made);
    EXPECT_TRUE(inst.rename("f.new", inst, "f.dat"));
    // The rename replaced the link itself, and the file it pointed to is unchanged.
    EXPECT_FALSE(fs::is_symlink(root + "/f.dat"));
    EXPECT_EQ(read(outside + "/victim"), "outside");
}

TEST_P(HeldFolderTest, TheHeldFolderItselfMayBeReachedThroughALink) {
    // Links above the held folder are followed, so opening through shortcut succeeds.
    fs::create_directory_symlink(root, top / "shortcut");
    auto inst = HeldFolder::open(top / "shortcut");
    ASSERT_TRUE(inst) << inst.error();
    EXPECT_TRUE(inst->folder("a", HeldFolder::Missing::Create));
    EXPECT_TRUE(fs::is_directory(root + "/a"));
    auto missing = HeldFolder::open(top / "none");
    ASSERT_FALSE(missing);
    // The failure names the path that was given.
    EXPECT_NE(missing.error().find(top / "none"), std::string::npos) << missing.error();
}

// The name generator gives the suites readable suffixes, Openat2 and Walk.
INSTANTIATE_TEST_SUITE_P(Resolvers, HeldFolderTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Openat2" : "Walk"; });

TEST(SplitFolderAndName, CutsAtTheLastSeparator) {
    EXPECT_EQ(splitFolderAndName("a/b/c.dat").folder, "a/b");
    EXPECT_EQ(splitFolderAndName("a/b/c.dat").name, "c.dat");
    EXPECT_EQ(splitFolderAndName("c.dat").folder, "");
    EXPECT_EQ(splitFolderAndName("c.dat").name, "c.dat");
}

}  // namespace
}  // namespace morvick
