// The program's icon as the windows get it: every image of the installation's file, in order.
#include "platform/cefhx/program_icon.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/shared/icon_file_fixture.h"
#include "runtime/test_folder.h"

namespace cefhx {
namespace {

TEST(ProgramIcon, EveryImageOfTheInstallationsFileInOrderOrNothing) {
    rt::testing::TestFolder folder;
    EXPECT_TRUE(loadProgramIcon(folder.path()).empty());  // no file: Chromium's icon stays

    const auto opaque = [](int, int) { return false; };
    std::ofstream(folder.path() + "/" + kProgramIconFile, std::ios::binary)
        << platform::testing::joinedIconFile(
               {platform::testing::iconFile(
                    2, 1, 32, {}, [](int x, int) { return x ? 0xFF0000FFu : 0x80FF0000u; }, opaque),
                platform::testing::iconFile(
                    1, 2, 24, {}, [](int, int y) { return y ? 0x00FF00u : 0x0000FFu; },
                    [](int, int y) { return y == 0; })});
    EXPECT_EQ(loadProgramIcon(folder.path()),
              (std::vector<unsigned long>{2, 1, 0x80FF0000u, 0xFF0000FFu,  // 2x1, alpha kept
                                          1, 2, 0, 0xFF00FF00u}));         // 1x2, top masked

    std::ofstream(folder.path() + "/" + kProgramIconFile, std::ios::binary | std::ios::trunc)
        << std::string("\0\0\1\0\1\0", 6);  // one image counted, no entry
    EXPECT_TRUE(loadProgramIcon(folder.path()).empty());
}

}  // namespace
}  // namespace cefhx
