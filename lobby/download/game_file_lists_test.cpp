/*
 * Tests the parsing of the server's file list, the choice of candidate versions per file, the
 * round trip of the local list text, staged file-set replacement and the game path check. The two
 * helpers convert between string lists and rt::Array values.
 */
#include "lobby/download/game_file_lists.h"

#include <gtest/gtest.h>

#include "lobby/download/atomic_file.h"
#include "lobby/download/safe_path.h"
#include "runtime/file.h"
#include "runtime/file_system.h"
#include "runtime/test_folder.h"

namespace download {
namespace {

// Builds an rt::Array of text values in the given order, for the version and version-list
// arguments.
rt::Ref<rt::Array> texts(std::initializer_list<const char*> items) {
    auto a = rt::make<rt::Array>();
    for (const char* item : items) a->push(rt::Value(item));
    return a;
}

// Reads an rt::Array back as strings so results compare with plain vectors.
std::vector<std::string> textsOf(const rt::Ref<rt::Array>& a) {
    std::vector<std::string> out;
    for (const rt::Value& v : a->items()) out.emplace_back(v.str());
    return out;
}

using Strings = std::vector<std::string>;

// Any element name is taken as a file entry: its text is the path, dep is split on commas into
// modules, and an unclosed element throws.
TEST(ServerListTest, EveryTopLevelElementIsAFileWithItsModulesAndDigest) {
    auto entries = parseServerList(
        "<a dep=\"fish,poker\" md5=\"abc\" pname=\"x\">\\fish\\a.dll</a>"
        "<file dep=\"@gameall\" md5=\"def\" pak=\"1\">\\common.dat</file>");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file, "\\fish\\a.dll");
    EXPECT_EQ(entries[0].md5, "abc");
    EXPECT_EQ(entries[0].modules, (Strings{"fish", "poker"}));
    EXPECT_EQ(entries[1].modules, (Strings{"@gameall"}));
    EXPECT_THROW(parseServerList("<a>unclosed"), std::exception);
}

// With no version lists, every version is a candidate for any file.
TEST(CandidateVersionsTest, TheVersionListsPickTheVersionsAFileIsLookedForIn) {
    auto versions = texts({"1.0.0", "1.0.1", "1.0.2", "1.0.3"});
    auto none = rt::make<rt::Array>();
    EXPECT_EQ(textsOf(candidateVersions("\\a", versions.get(), none.get())),
              (Strings{"1.0.0", "1.0.1", "1.0.2", "1.0.3"}));

    // One list per version. A file named in a list gets just that version: \a is in the fourth
    // list, so 1.0.3, and \b is in the second, so 1.0.1. \z, named nowhere, gets 1.0.0 here.
    auto lists = rt::Array::of({rt::Value(texts({})), rt::Value(texts({"\\b"})),
                                rt::Value(texts({"\\c"})), rt::Value(texts({"\\a"}))});
    EXPECT_EQ(textsOf(candidateVersions("\\a", versions.get(), lists.get())), (Strings{"1.0.3"}));
    EXPECT_EQ(textsOf(candidateVersions("\\b", versions.get(), lists.get())), (Strings{"1.0.1"}));
    EXPECT_EQ(textsOf(candidateVersions("\\z", versions.get(), lists.get())), (Strings{"1.0.0"}));

    // Emptying the third list widens \z's candidates to the first three versions, while \a keeps
    // only 1.0.3.
    lists->set(2, rt::Value(texts({})));
    EXPECT_EQ(textsOf(candidateVersions("\\z", versions.get(), lists.get())),
              (Strings{"1.0.0", "1.0.1", "1.0.2"}));
    EXPECT_EQ(textsOf(candidateVersions("\\a", versions.get(), lists.get())), (Strings{"1.0.3"}));
}

TEST(LocalListTest, TwoModulesFilesAreOneLineThatReadsBackAsTheSameMap) {
    auto list = rt::make<rt::Record>();
    list->set("\\poker\\b.dll", rt::Record::of({{"md5", "22"}, {"dep", "poker"}}));
    list->set("\\fish\\a.dll", rt::Record::of({{"md5", "11"}, {"dep", "fish,@gameall"}}));
    // Entries come out ordered by path (\fish before \poker though inserted second), with md5
    // before dep.
    std::string text = localListText(*list);
    EXPECT_EQ(text,
              "<f md5=\"11\" dep=\"fish,@gameall\">\\fish\\a.dll</f>"
              "<f md5=\"22\" dep=\"poker\">\\poker\\b.dll</f>");
    auto back = parseLocalList(text);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(back->get("\\fish\\a.dll").get("dep").str(), "fish,@gameall");
    EXPECT_EQ(back->get("\\poker\\b.dll").get("md5").str(), "22");
}

// Markup characters in both keys and values must survive writing and parsing unchanged.
TEST(LocalListTest, ValuesWithMarkupCharactersComeBackByteForByte) {
    auto list = rt::make<rt::Record>();
    list->set("\\a&b\\<c>.txt", rt::Record::of({{"md5", "\"q\"&"}, {"dep", "x<y"}}));
    auto back = parseLocalList(localListText(*list));
    ASSERT_EQ(back->size(), 1);
    EXPECT_EQ(back->get("\\a&b\\<c>.txt").get("md5").str(), "\"q\"&");
    EXPECT_EQ(back->get("\\a&b\\<c>.txt").get("dep").str(), "x<y");
}

// Blanks, tabs and line ends in keys and values survive as written. The "&#32;" key stays literal
// rather than becoming a second " " entry.
TEST(LocalListTest, BlanksAndLineEndsComeBackAsWritten) {
    auto list = rt::make<rt::Record>();
    list->set(" ", rt::Record::of({{"md5", "a\tb"}, {"dep", "x\ny\r\n"}}));
    list->set("\\dir\\ two  spaces .txt ", rt::Record::of({{"md5", " "}, {"dep", "\r"}}));
    list->set("&#32;", rt::Record::of({{"md5", ""}, {"dep", ""}}));
    auto back = parseLocalList(localListText(*list));
    ASSERT_EQ(back->size(), 3);
    EXPECT_EQ(back->get(" ").get("md5").str(), "a\tb");
    EXPECT_EQ(back->get(" ").get("dep").str(), "x\ny\r\n");
    EXPECT_EQ(back->get("\\dir\\ two  spaces .txt ").get("md5").str(), " ");
    EXPECT_EQ(back->get("\\dir\\ two  spaces .txt ").get("dep").str(), "\r");
    EXPECT_TRUE(back->has("&#32;"));
}

// A copy is staged but leaves the target untouched. Copying a missing staged file throws, and
// dropping the set uncommitted leaves no extra entries.
TEST(AtomicFileTest, ASetOfCopiesTakesItsPlacesOnlyOnCommit) {
    rt::testing::TestFolder folder;
    rt::FileSystem::createDirectory(folder / "stage");
    rt::File::saveContent(folder / "stage/a", "A2");
    rt::File::saveContent(folder / "a", "A1");
    const std::string staging = folder / "stage";
    {
        FileSetReplacement set(folder.path(), folder.path());
        set.copy(staging, "\\a");
        EXPECT_EQ(rt::File::getContent(folder / "a"), "A1");
        EXPECT_THROW(set.copy(staging, "\\b"), std::exception);
    }
    EXPECT_EQ(rt::FileSystem::readDirectory(folder.path()), (Strings{"a", "stage"}));
    FileSetReplacement set(folder.path(), folder.path());
    set.copy(staging, "\\a");
    // Only commit puts the staged content in place, again without leftovers in the folder.
    set.commit();
    EXPECT_EQ(rt::File::getContent(folder / "a"), "A2");
    EXPECT_EQ(rt::FileSystem::readDirectory(folder.path()), (Strings{"a", "stage"}));
}

// A safe path starts with a separator and has no ".." component, drive, share or trailing
// separator. ".." inside a name, as in "a..b", is allowed.
TEST(SafePathTest, OnlyPathsInsideTheInstallationFolderAreSafe) {
    EXPECT_TRUE(isSafeGamePath("\\fish\\a.dll"));
    EXPECT_TRUE(isSafeGamePath("/fish/a.dll"));
    EXPECT_TRUE(isSafeGamePath("\\a..b.txt"));
    for (const char* bad :
         {"", "\\", "fish\\a.dll", "\\\\host\\share\\a", "\\..\\a.dll", "\\fish\\..\\..\\a.dll",
          "/fish/../../etc/passwd", "\\C:\\a.dll", "C:\\a.dll", "\\fish\\"}) {
        EXPECT_FALSE(isSafeGamePath(bad)) << bad;
    }
}

}  // namespace
}  // namespace download
