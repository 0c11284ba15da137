// The launcher (launcher.sh) in a scratch root laid out as the package installs it, with a
// stand-in updater that notes where it was started, and a private HOME and XDG_DATA_HOME.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text, fs::perms mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path, mode);
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

class LauncherTest : public ::testing::Test {
protected:
    LauncherTest() {
        std::string pattern = (fs::temp_directory_path() / "morvick-launcher-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
        root_ = pattern;
        fs::create_directories(root_ / "usr/bin");
        fs::copy_file(MORVICK_LAUNCHER, launcher());
        // The stand-in updater notes its working folder, one line per start.
        writeText(package() / "Haldor", "#!/bin/sh\npwd -P >>\"$LAUNCH_LOG\"\n", fs::perms(0755));
        writeText(package() / "Client.ini", "package settings", fs::perms(0644));
        writeText(package() / "resource/lobby.html", "<p>lobby</p>", fs::perms(0640));
        writeText(package() / "libmsgloop.so.1.0", "library", fs::perms(0644));
        fs::create_symlink("libmsgloop.so.1.0", package() / "libmsgloop.so.1");
        fs::create_directories(home());
        env_ = {{"HOME", home().string()},
                {"XDG_DATA_HOME", (root_ / "data").string()},
                {"LAUNCH_LOG", (root_ / "launches.log").string()}};
    }
    ~LauncherTest() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path launcher() const { return root_ / "usr/bin/morvick"; }
    fs::path package() const { return root_ / "usr/lib/morvick"; }
    fs::path home() const { return root_ / "home"; }

    // Runs the launcher; answers its exit code, its error output in `errors_`.
    int launch() {
        std::map<std::string, std::string> all;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        all.erase("XDG_DATA_HOME");
        for (const auto& [k, v] : env_) all[k] = v;
        std::vector<std::string> entries;
        for (const auto& [k, v] : all) entries.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string errors = (root_ / "errors.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::string program = launcher().string();
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
        int status = 0;
        waitpid(pid, &status, 0);
        errors_ = readText(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The folders the stand-in updater was started in, one per start.
    std::string launches() const { return readText(root_ / "launches.log"); }

    fs::path root_;
    std::map<std::string, std::string> env_;
    std::string errors_;
};

// A first start copies the package's folder with its modes, times and version link, owning
// every copy (no file is a link to the package's), and starts the updater there.
TEST_F(LauncherTest, SeedsAnAbsentFolderAndStartsTheUpdaterThere) {
    const fs::path seeded = root_ / "data/morvick/installation";
    ASSERT_EQ(launch(), 0) << errors_;
    EXPECT_EQ(launches(), fs::canonical(seeded).string() + "\n");

    for (const char* file : {"Haldor", "Client.ini", "resource/lobby.html", "libmsgloop.so.1.0"}) {
        SCOPED_TRACE(file);
        const struct stat copy = statOf(seeded / file);
        const struct stat original = statOf(package() / file);
        EXPECT_TRUE(S_ISREG(copy.st_mode));
        EXPECT_EQ(copy.st_mode, original.st_mode);
        EXPECT_EQ(copy.st_mtim.tv_sec, original.st_mtim.tv_sec);
        EXPECT_EQ(copy.st_nlink, 1u);
        EXPECT_EQ(readText(seeded / file), readText(package() / file));
    }
    EXPECT_EQ(fs::read_symlink(seeded / "libmsgloop.so.1"), "libmsgloop.so.1.0");
    EXPECT_TRUE(access(seeded.c_str(), W_OK) == 0);
    // Nothing of the seed is left beside the folder but the lock.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(root_ / "data/morvick")) {
        beside.push_back(e.path().filename().string());
    }
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{".seed.lock", "installation"}));
}

// A folder that is there is the player's installation: a second start changes nothing in it,
// also when the package's copy has changed since, and starts the updater again.
TEST_F(LauncherTest, NeverReseedsAPresentFolder) {
    const fs::path seeded = root_ / "data/morvick/installation";
    ASSERT_EQ(launch(), 0) << errors_;
    writeText(seeded / "Client.ini", "player settings", fs::perms(0600));
    fs::remove(seeded / "resource/lobby.html");
    writeText(package() / "Client.ini", "newer package settings", fs::perms(0644));

    ASSERT_EQ(launch(), 0) << errors_;
    EXPECT_EQ(readText(seeded / "Client.ini"), "player settings");
    EXPECT_FALSE(fs::exists(seeded / "resource/lobby.html"));
    const std::string line = fs::canonical(seeded).string() + "\n";
    EXPECT_EQ(launches(), line + line);
}

// What a killed seed left (a half-copied sibling) is no installation: the next start seeds in
// full and removes it.
TEST_F(LauncherTest, AKilledSeedsLeftoverIsReplacedByAFullSeed) {
    const fs::path leftover = root_ / "data/morvick/.installation.seed.Ab12Cd";
    writeText(leftover / "Client.ini", "half", fs::perms(0644));
    ASSERT_EQ(launch(), 0) << errors_;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(readText(root_ / "data/morvick/installation/Client.ini"), "package settings");
    EXPECT_TRUE(fs::exists(root_ / "data/morvick/installation/resource/lobby.html"));
}

// A relative or empty XDG_DATA_HOME is ignored (~/.local/share is used); an absolute one with
// blanks, a line break, glob and option characters is used as it stands.
TEST_F(LauncherTest, TakesTheDataFolderAsTheBaseDirectoriesSay) {
    for (const char* ignored : {"relative/data", ""}) {
        SCOPED_TRACE(ignored);
        env_["XDG_DATA_HOME"] = ignored;
        ASSERT_EQ(launch(), 0) << errors_;
        EXPECT_TRUE(fs::exists(home() / ".local/share/morvick/installation/Haldor"));
        EXPECT_FALSE(fs::exists(root_ / "relative"));
    }
    const fs::path odd = root_ / "-odd data *\n[x]";
    env_["XDG_DATA_HOME"] = odd.string();
    ASSERT_EQ(launch(), 0) << errors_;
    EXPECT_TRUE(fs::exists(odd / "morvick/installation/Haldor"));
}

// A package folder holding a link out of it, or something that is no file or folder, seeds
// nothing: no installation, no half copy, no start.
TEST_F(LauncherTest, RefusesAPackageFolderWithLinksOutOfIt) {
    writeText(root_ / "secret", "outside", fs::perms(0600));
    const std::vector<std::pair<std::string, std::string>> links = {
        {"absolute", (root_ / "secret").string()},
        {"climbing", "../../../secret"},
        {"parent", ".."},
        {"resource/nested", "../Client.ini"}};
    for (const auto& [name, target] : links) {
        SCOPED_TRACE(name);
        fs::create_symlink(target, package() / name);
        EXPECT_EQ(launch(), 1);
        EXPECT_NE(errors_.find(name), std::string::npos) << errors_;
        EXPECT_FALSE(fs::exists(root_ / "data/morvick/installation"));
        EXPECT_TRUE(launches().empty());
        fs::remove(package() / name);
    }
    ASSERT_EQ(mkfifo((package() / "pipe").c_str(), 0644), 0);
    EXPECT_EQ(launch(), 1);
    EXPECT_NE(errors_.find("pipe"), std::string::npos) << errors_;
    for (const auto& e : fs::directory_iterator(root_ / "data/morvick")) {
        EXPECT_EQ(e.path().filename(), ".seed.lock");
    }
}

// Without an updater in the package there is nothing to start: the launcher says so and makes
// nothing.
TEST_F(LauncherTest, FailsWithoutAnUpdaterInThePackage) {
    fs::remove(package() / "Haldor");
    EXPECT_EQ(launch(), 1);
    EXPECT_NE(errors_.find(package().string() + "/Haldor is missing"), std::string::npos)
        << errors_;
    EXPECT_FALSE(fs::exists(root_ / "data"));
}

}  // namespace
