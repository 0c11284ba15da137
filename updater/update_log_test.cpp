#include "updater/update_log.h"

#include <gtest/gtest.h>

#include <string>

#include "updater/local_file.h"
#include "updater/test_folder.h"

namespace haldor {
namespace {

TEST(UpdateLog, LinesAppendUntilTheLogReachesItsSizeThenItIsRotatedOnce) {
    TestFolder dir;
    const std::string log = dir / "UpdateLog.log";
    AppendLogLine(log, "first");
    AppendLogLine(log, "second");
    const std::string two = dir.Read("UpdateLog.log");
    EXPECT_NE(two.find(" first\n"), std::string::npos) << two;
    EXPECT_NE(two.find(" second\n"), std::string::npos) << two;
    EXPECT_FALSE(FileExists(log + ".1"));

    // Just below the size the next line still goes into the same file.
    const std::string below(static_cast<size_t>(kLogRotateBytes) - 1, 'x');
    dir.Write("UpdateLog.log", below);
    AppendLogLine(log, "kept");
    EXPECT_EQ(dir.Read("UpdateLog.log").substr(0, below.size()), below);
    EXPECT_FALSE(FileExists(log + ".1"));

    // At the size the log moves to ".1", replacing an older one, and starts anew.
    dir.Write("UpdateLog.log.1", "oldest");
    const std::string full = dir.Read("UpdateLog.log");
    AppendLogLine(log, "fresh");
    EXPECT_EQ(dir.Read("UpdateLog.log.1"), full);
    const std::string fresh = dir.Read("UpdateLog.log");
    EXPECT_LT(fresh.size(), 64u) << fresh;
    EXPECT_NE(fresh.find(" fresh\n"), std::string::npos) << fresh;
}

}  // namespace
}  // namespace haldor
