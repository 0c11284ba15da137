/*
 * Tests the registry that loop processes share: its folder's permissions, one handle counter
 * across several Registry objects, owner liveness judged by pid plus process start time, sweeping
 * of entries left by dead owners, and the owner's text form.
 */
#include "platform/msgloop/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/msgloop/msgloop.h"

namespace msgloop {
namespace {

// Two Registry objects in one process draw handles from one counter, so h1 and h2 differ. a looks
// up b's window as owned by this same process, and once h1 is removed its lookup fails.
TEST(Registry, FolderIsPrivateAndHandlesComeFromOneCounter) {
    Registry a, b;
    ASSERT_EQ(a.open(), ML_OK);
    ASSERT_EQ(b.open(), ML_OK);
    struct stat st {};
    ASSERT_EQ(lstat(a.dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    uint32_t h1 = 0, h2 = 0;
    ASSERT_EQ(a.add_window(&h1), ML_OK);
    ASSERT_EQ(b.add_window(&h2), ML_OK);
    EXPECT_NE(h1, h2);
    EXPECT_GT(h1, 0u);
    EXPECT_LE(h2, 0x7FFFFFFFu);
    Owner owner;
    ASSERT_TRUE(a.owner_of(h2, &owner));
    EXPECT_EQ(owner, a.self());
    a.remove_window(h1);
    b.remove_window(h2);
    EXPECT_FALSE(a.owner_of(h1, &owner));
}

// The child blocks reading the pipe, so its start time can be read while it runs. A start time one
// off makes the same pid count as dead. Closing the write end lets the child exit, and WNOWAIT
// keeps it as a zombie, which also counts as dead.
TEST(Registry, AZombieOrAnotherStartTimeCountsAsDead) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        close(gate[1]);
        _exit(read(gate[0], &c, 1) == 0 ? 0 : 1);
    }
    close(gate[0]);
    Owner owner{child, 0};
    char state = 0;
    ASSERT_TRUE(read_process_stat(child, &owner.start, &state));
    EXPECT_TRUE(owner.alive());
    EXPECT_FALSE((Owner{child, owner.start + 1}).alive());

    close(gate[1]);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(owner.alive());  // a zombie now
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(owner.alive());
}

TEST(Registry, SweepRemovesEntriesOfDeadOwners) {
    Registry registry;
    ASSERT_EQ(registry.open(), ML_OK);
    uint32_t mine = 0;
    ASSERT_EQ(registry.add_window(&mine), ML_OK);
    std::string stale = registry.dir() + "/w2147480001";
    unlink(stale.c_str());
    // The entry is a symlink whose target is an owner's text, pid.start. The test assumes no live
    // process has this pid and start, so sweep removes the entry and the listener file while
    // keeping this process's own window.
    ASSERT_EQ(symlink("2147480000.12", stale.c_str()), 0);
    // The listener address a killed process left behind.
    const std::string stale_listener = registry.listener_path(Owner{2147480000, 12});
    ASSERT_TRUE(std::ofstream(stale_listener).good());
    registry.sweep();
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
    EXPECT_NE(access(stale_listener.c_str(), F_OK), 0);
    Owner owner;
    EXPECT_TRUE(registry.owner_of(mine, &owner));
    registry.remove_window(mine);
}

// The text form is pid.start; a missing start, trailing junk or a negative pid is rejected.
TEST(Owner, TextRoundTripsAndRejectsJunk) {
    Owner owner{1234, 987654321};
    Owner back;
    ASSERT_TRUE(Owner::parse(owner.text(), &back));
    EXPECT_EQ(back, owner);
    EXPECT_FALSE(Owner::parse("12", &back));
    EXPECT_FALSE(Owner::parse("12.3x", &back));
    EXPECT_FALSE(Owner::parse("-1.3", &back));
}

}  // namespace
}  // namespace msgloop
