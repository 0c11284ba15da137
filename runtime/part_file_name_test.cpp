/*
 * Checks that names from partFileName parse back to their target, this process's id and a growing
 * count, and that names not in exactly that form give nothing.
 */
#include "runtime/part_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace rt {
namespace {

TEST(PartFileNameTest, NamesMadeHereParseBackToTheirTargetPidAndCount) {
    const std::string first = partFileName("/inst/app_update/fish/a.dll");
    const std::string second = partFileName("/inst/app_update/fish/a.dll");
    // Each call takes a new count, so two names for the same path differ.
    EXPECT_NE(first, second);
    const auto a = parsePartFileName(first);
    const auto b = parsePartFileName(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->target, "/inst/app_update/fish/a.dll");
    EXPECT_EQ(a->pid, ::getpid());
    EXPECT_GT(b->count, a->count);
    // With two marks the last one counts, and the first is left inside the target.
    const auto nested = parsePartFileName("UserSet.ini.part7_8.part12_3");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->target, "UserSet.ini.part7_8");
    EXPECT_EQ(nested->pid, 12);
    EXPECT_EQ(nested->count, 3u);
}

TEST(PartFileNameTest, OtherNamesAreNotPartFiles) {
    // Among them the updater's own names, which it consumes itself.
    for (const char* name : {"",
                             "a",
                             "a.part",
                             "a.part12",
                             "a.part_3",
                             "a.part12_",
                             ".part12_3",
                             "a.partx_1",
                             "a.part12_3x",
                             "a.part012_3",
                             "a.part12_03",
                             "a.part0_3",
                             "a.part12_0",
                             "a.part-1_3",
                             "a.part+1_3",
                             "a.part 1_3",
                             "a.part99999999999999999999_1",
                             "a.part1_99999999999999999999999",
                             "a.part1_2_3",
                             "a.part12_3.update.4",
                             "Haldor.old",
                             "Haldor.update.5",
                             "a.PART1_2"}) {
        EXPECT_FALSE(parsePartFileName(name)) << name;
    }
}

}  // namespace
}  // namespace rt
