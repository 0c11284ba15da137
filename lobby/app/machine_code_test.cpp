/*
 * Tests Config::getMachineCode. A code stored in AppData under "Velto/Client.dat" is answered
 * unchanged, without binding the hardware library. Otherwise the code is the 32-character
 * lower-case hex MD5 of the text the host answers for "trox_gethardinfo", and that code is written
 * to the file. The fixture points the install and AppData paths at temporary folders, and
 * libraryBound reports whether the hardware library was bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "lobby/app/config.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/lobby_test_support.h"
#include "runtime/file.h"
#include "runtime/md5.h"
#include "runtime/test_folder.h"

namespace lobby {
namespace {

class MachineCodeTest : public testing::LobbyTest {
protected:
    void SetUp() override {
        installPaths().appPath = install.path() + "/";
        installPaths().appDataPath = appData.path();
        host.answer("trox_gethardinfo", rt::Value(hardware));
    }
    bool libraryBound() {
        for (const auto& b : host.bindings()) {
            if (b.library == "Zorbtools") return true;
        }
        return false;
    }
    std::string stored() { return appData / "Velto/Client.dat"; }

    const std::string hardware = "machine:1234|cpu:Test CPU|board:Test Board";
    rt::testing::TestFolder install;
    rt::testing::TestFolder appData;
};

// The hardware library is the real one the build puts beside this test program; the working
// folder (`install`) holds no library.
TEST_F(MachineCodeTest, AStoredCodeIsAnsweredAsItIsWithoutTheLibrary) {
    std::filesystem::create_directory(appData / "Velto");
    // The stored text is answered verbatim, including its trailing space and newline.
    rt::File::saveContent(stored(), "not-a-digest \n");
    EXPECT_EQ(Config::getMachineCode(), "not-a-digest \n");
    EXPECT_FALSE(libraryBound());
}

TEST_F(MachineCodeTest, TheCodeIsTheDigestOfTheHardwareTextAndIsStored) {
    const std::string code = Config::getMachineCode();
    EXPECT_EQ(code.size(), 32u);
    EXPECT_TRUE(std::ranges::all_of(code, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    })) << code;
    EXPECT_EQ(code, rt::md5Hex(hardware));
    EXPECT_EQ(rt::File::getContent(stored()), code);
    EXPECT_TRUE(libraryBound());

    // Computed again after the file is gone: the same hardware gives the same code.
    std::filesystem::remove(stored());
    // Clearing the cached code forces a recomputation.
    Config::machineCodeStr.reset();
    EXPECT_EQ(Config::getMachineCode(), code);
}

TEST_F(MachineCodeTest, AnEmptyCodeOnceAnsweredStaysForTheRun) {
    // An empty cached code still counts as answered, so the library is never bound.
    Config::machineCodeStr = "";
    EXPECT_EQ(Config::getMachineCode(), "");
    EXPECT_FALSE(libraryBound());
}

TEST_F(MachineCodeTest, AnUnwritableStoreStillAnswersTheCode) {
    // A file stands where the folder belongs, so storing the code fails, but the code is still
    // answered.
    rt::File::saveContent(appData / "Velto", "a file where the folder should be");
    EXPECT_EQ(Config::getMachineCode(), rt::md5Hex(hardware));
}

}  // namespace
}  // namespace lobby
