/*
 * Exercises the INI helpers against files in a TestFolder: defaults for missing files, sections
 * and keys, case-insensitive names, trimming and character-based truncation, rewrites that keep
 * other lines, creation without a leftover temporary, refusal of values that would not read back,
 * and all-or-nothing batches with their error texts.
 */
#include "updater/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "updater/test_folder.h"

namespace haldor {
namespace {

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    TestFolder dir;
    std::string ini = dir / "UpdateTemp.ini";
    EXPECT_EQ(GetProfileString(ini, "Version", "CurrentVersion", "0", 200), "0");
    dir.Write("UpdateTemp.ini", "[HOME]\r\nURL=http://127.0.0.1/\r\n");
    EXPECT_EQ(GetProfileString(ini, "Version", "CurrentVersion", "0", 200), "0");
    EXPECT_EQ(GetProfileString(ini, "HOME", "Other", "", 200), "");
}

TEST(IniFile, NamesIgnoreCaseAndValuesAreTrimmedAndCutToTheBuffer) {
    TestFolder dir;
    dir.Write("a.ini",
              "; comment\n[Temp]\n  temp1 =  127.0.0.1:8080  \n[Version]\nCurrentVersion=\"12\"\n");
    std::string ini = dir / "a.ini";
    EXPECT_EQ(GetProfileString(ini, "TEMP", "Temp1", "", 256), "127.0.0.1:8080");
    // A buffer of 5 keeps 4 characters, "127.".
    EXPECT_EQ(GetProfileString(ini, "Temp", "Temp1", "", 5), "127.");
    EXPECT_EQ(GetProfileString(ini, "version", "currentversion", "0", 200), "12");
    // A zero buffer gives an empty string, not the fallback.
    EXPECT_EQ(GetProfileString(ini, "Temp", "Temp1", "", 0), "");
}

TEST(IniFile, BufferCountsCharactersNotBytes) {
    TestFolder dir;
    dir.Write("a.ini", "[HOME]\nURL=\xE4\xB8\xAD\xE6\x96\x87x\n");
    // A buffer of 3 keeps two characters, six bytes here, and drops the trailing x.
    EXPECT_EQ(GetProfileString(dir / "a.ini", "HOME", "URL", "", 3), "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(IniFile, WriteReplacesAddsAndKeepsOtherLines) {
    TestFolder dir;
    dir.Write("a.ini", "[Version]\r\nCurrentVersion=3\r\n\r\n[HOME]\r\nURL=home\r\n");
    std::string ini = dir / "a.ini";
    // Names that differ only in case update the existing CurrentVersion instead of adding a key.
    ASSERT_TRUE(WriteProfileString(ini, "version", "CURRENTVERSION", "5"));
    ASSERT_TRUE(WriteProfileString(ini, "Temp", "Temp1", "one"));
    ASSERT_TRUE(WriteProfileString(ini, "Version", "Extra", "x"));
    EXPECT_EQ(GetProfileString(ini, "Version", "CurrentVersion", "0", 200), "5");
    EXPECT_EQ(GetProfileString(ini, "Version", "Extra", "", 200), "x");
    EXPECT_EQ(GetProfileString(ini, "HOME", "URL", "", 200), "home");
    EXPECT_EQ(GetProfileString(ini, "Temp", "Temp1", "", 200), "one");
    std::string text = dir.Read("a.ini");
    // Extra is inserted after the last non-blank line of Version, ahead of the blank line and
    // [HOME].
    EXPECT_LT(text.find("Extra=x"), text.find("[HOME]"));
}

TEST(IniFile, WriteCreatesTheFileAndLeavesNoTemporaryBehind) {
    TestFolder dir;
    ASSERT_TRUE(WriteProfileString(dir / "new.ini", "Temp", "Temp2", "b"));
    EXPECT_EQ(GetProfileString(dir / "new.ini", "Temp", "Temp2", "", 256), "b");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // Only the INI file is left, so the temporary was renamed over it.
    EXPECT_EQ(files, 1);
    // The folder does not exist, so the write fails.
    EXPECT_FALSE(WriteProfileString(dir / "missing/x.ini", "Temp", "Temp2", "b"));
}

TEST(IniFile, WritesThatWouldNotReadBackAreRefusedAndChangeNothing) {
    TestFolder dir;
    const std::string before = "[Version]\r\nCurrentVersion=3\r\n[Temp]\r\nTemp1=a\r\n";
    dir.Write("a.ini", before);
    std::string ini = dir / "a.ini";
    struct Write {
        const char* section;
        const char* key;
        std::string value;
    };
    // Each case breaks one ReadsBack rule: line breaks or a NUL that would inject lines, a leading
    // blank, a quoted value, a key with "=" or starting with "[", empty names, and "]" in a
    // section.
    for (const Write& w :
         {Write{"Version", "CurrentVersion", "5\r\n[HOME]\r\nURL=http://x"},
          Write{"Version", "CurrentVersion", "5\nx"}, Write{"Version", "CurrentVersion", "5\rx"},
          Write{"Version", "CurrentVersion", std::string("5\0x", 3)},
          Write{"Version", "CurrentVersion", " 5"}, Write{"Version", "CurrentVersion", "\"5\""},
          Write{"Temp", "Temp2\r\n[HOME]\r\nURL", "x"}, Write{"Temp", "Temp2=URL", "x"},
          Write{"Temp", "[x]", "x"}, Write{"Temp", "", "x"}, Write{"Te]mp", "Temp2", "x"},
          Write{"HOME\n", "URL", "x"}, Write{"", "URL", "x"}}) {
        EXPECT_FALSE(WriteProfileString(ini, w.section, w.key, w.value)) << w.key << "=" << w.value;
    }
    // Every refused write left the file byte for byte as it was.
    EXPECT_EQ(dir.Read("a.ini"), before);
    // The injected [HOME] section never reached the file.
    EXPECT_EQ(GetProfileString(ini, "HOME", "URL", "none", 200), "none");
    // Blanks, quotes and brackets inside a value are fine: it reads back as written.
    ASSERT_TRUE(WriteProfileString(ini, "HOME", "URL", "a \"b\" [c]=d"));
    EXPECT_EQ(GetProfileString(ini, "HOME", "URL", "", 200), "a \"b\" [c]=d");
}

TEST(IniFile, SeveralValuesAreWrittenAllOrNoneAndAFailureSaysWhy) {
    TestFolder dir;
    std::string ini = dir / "UpdateTemp.ini";
    dir.Write("UpdateTemp.ini", "[Version]\r\nCurrentVersion=3\r\n");
    // Temp does not exist yet, so the first Temp value appends the section and the second is
    // inserted right after it.
    ASSERT_TRUE(WriteProfileStrings(ini, {{"Version", "CurrentVersion", "4"},
                                          {"Temp", "Temp1", "127.0.0.1:1"},
                                          {"Temp", "Temp2", "127.0.0.1:2"}}));
    EXPECT_EQ(
        dir.Read("UpdateTemp.ini"),
        "[Version]\r\nCurrentVersion=4\r\n[Temp]\r\nTemp1=127.0.0.1:1\r\nTemp2=127.0.0.1:2\r\n");

    const std::string before = dir.Read("UpdateTemp.ini");
    auto refused = WriteProfileStrings(
        ini, {{"Version", "CurrentVersion", "5"}, {"Temp", "Temp1", "h\r\n[HOME]"}});
    EXPECT_FALSE(refused);
    // The refusal names the offending section, key and file.
    EXPECT_EQ(refused.error(),
              "refused [Temp] Temp1 for " + ini + ": the value would not read back as given");
    EXPECT_EQ(dir.Read("UpdateTemp.ini"), before);

    std::string missing = dir / "gone/UpdateTemp.ini";
    auto unwritable = WriteProfileStrings(missing, {{"Version", "CurrentVersion", "5"}});
    EXPECT_FALSE(unwritable);
    // The failure comes from opening the temporary written beside the target, whose folder is
    // missing.
    EXPECT_TRUE(unwritable.error().starts_with("open " + missing + ".tmp")) << unwritable.error();
    EXPECT_TRUE(unwritable.error().ends_with(": No such file or directory (errno 2)"))
        << unwritable.error();
}

}  // namespace
}  // namespace haldor
