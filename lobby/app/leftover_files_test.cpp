/*
 * Tests isRunningCopy and removeLeftoverFiles with real processes. The fixture starts /bin/cat
 * copied under this test program's file name, which counts as a running copy, and /bin/cat under
 * its own name, which is another program. It also takes the pid of a /bin/true child that has
 * already ended. Each cat child blocks reading stdin from a pipe and stays alive until end() or
 * the destructor closes the parent's end. Part names follow "<target>.part<pid>_<n>".
 */
#include "lobby/app/leftover_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "runtime/file.h"
#include "runtime/test_folder.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;

// A child process running `program`, alive until its input is closed.
class Child {
public:
    explicit Child(const std::string& program) {
        // Close-on-exec: no other child holds this input open.
        int pipeEnds[2];
        // Close-on-exec keeps the write end out of later children; a child holding it would keep
        // another cat's input open.
        EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        // The child closes its copy of the write end, so the parent alone decides when its input
        // ends.
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            ADD_FAILURE() << "could not start " << program;
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[0]);
        input_ = pipeEnds[1];
    }
    ~Child() { end(); }
    // Closes its input and waits for it to end.
    void end() {
        // A second call does nothing, so the destructor may run after an explicit end().
        if (input_ < 0) return;
        ::close(input_);
        input_ = -1;
        // Reaping the child leaves its pid with no process at all, not even a zombie.
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }

    pid_t pid = -1;

private:
    int input_ = -1;
};

std::string ownProgramName() {
    return fs::read_symlink("/proc/self/exe").filename().string();
}

std::set<std::string> filesBelow(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

class LeftoverFilesTest : public ::testing::Test {
protected:
    // A program of this program's file name: /bin/cat under that name.
    static std::string copyOfThisProgram(const rt::testing::TestFolder& folder) {
        // The copy sits in a temporary folder, but its file name is this program's, which is what
        // isRunningCopy compares.
        const std::string path = folder / ownProgramName();
        fs::copy_file("/bin/cat", path);
        return path;
    }

    static pid_t pidOfEndedProcess() {
        Child finished("/bin/true");
        finished.end();
        return finished.pid;
    }

    rt::testing::TestFolder tools;
    // tools is declared before copy, so the folder exists when the program is copied into it.
    Child copy{copyOfThisProgram(tools)};
    Child other{"/bin/cat"};
    pid_t dead = pidOfEndedProcess();
};

TEST_F(LeftoverFilesTest, ARunningCopyIsAliveUnderThisProgramsName) {
    EXPECT_TRUE(isRunningCopy(copy.pid));
    EXPECT_FALSE(isRunningCopy(other.pid)) << "a pid another program took since";
    EXPECT_FALSE(isRunningCopy(dead));
    EXPECT_FALSE(isRunningCopy(::getpid())) << "an earlier holder of this process's pid";
    // Once ended and reaped, the copy's pid no longer counts.
    copy.end();
    EXPECT_FALSE(isRunningCopy(copy.pid));
}

TEST_F(LeftoverFilesTest, LeftoversOfEarlierRunsGoThoseOfRunningCopiesAndOtherNamesStay) {
    rt::testing::TestFolder inst;
    rt::testing::TestFolder outside;
    auto part = [](const std::string& target, pid_t pid, int n) {
        return target + ".part" + std::to_string(pid) + "_" + std::to_string(n);
    };
    // Removed: parts from the ended pid, from this process's own pid (an earlier holder of it) and
    // from another program's pid, in any folder.
    const std::set<std::string> gone = {
        part("UserSet.ini", dead, 1),     part("UserSet.ini", ::getpid(), 2),
        part("update.ini", other.pid, 3), part("app_update/fish/data/a.dll", dead, 4),
        part("fish/data/a.dll", dead, 5),
    };
    // Kept: the real file, the running copy's part, the updater's names and the other names below
    // that contain ".part".
    const std::set<std::string> kept = {
        "UserSet.ini",
        part("fish/data/a.dll", copy.pid, 6),
        "Haldor.old",
        "Haldor.update.5",
        "fish/b.dll.update.3",
        "fish/c.part012_3",
        part("fish/d.dll", dead, 7) + ".update.4",
    };
    for (const std::set<std::string>* names : {&gone, &kept}) {
        for (const std::string& name : *names) {
            fs::create_directories(fs::path(inst / name).parent_path());
            rt::File::saveContent(inst / name, "x");
        }
    }
    // A folder that is a link is not searched; a folder of part files' names is no part file.
    rt::File::saveContent(outside / part("x.dll", dead, 8), "outside");
    // The link leads to a folder of leftovers that must survive, and the folder carrying a part
    // name must not be removed.
    fs::create_directory_symlink(outside.path(), inst / "linked");
    fs::create_directory(inst / part("folder", dead, 9));

    removeLeftoverFiles(inst.path());
    EXPECT_EQ(filesBelow(inst.path()), kept);
    EXPECT_TRUE(fs::is_directory(inst / part("folder", dead, 9)));
    // The file behind the link is untouched, so the sweep did not follow the link.
    EXPECT_EQ(filesBelow(outside.path()), std::set<std::string>{part("x.dll", dead, 8)});
}

}  // namespace
}  // namespace lobby
