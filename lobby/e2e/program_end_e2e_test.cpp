// How the real MorvickNew on the real browser host ends when it cannot show its windows, when
// its browser goes away and when it is told to end by a signal: the exit code, the one line that
// says why, and nothing left behind in its runtime folder (message-loop sockets and links,
// single-instance lock and socket) or of its browser.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lobby/e2e/program_run.h"
#include "lobby/e2e/test_install.h"

namespace e2e {
namespace {

// Chromium's start under a loaded machine; a guard, not a speed check.
constexpr int kStartGuardMs = 120000;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processes whose command line mentions the text (the run's own profile folder).
std::vector<pid_t> processesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (readAll("/proc/" + pid + "/cmdline").find(text) != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(pid)));
        }
    }
    closedir(proc);
    return found;
}

// The names in a folder, "." and ".." left out; none when it does not exist.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// The program's own lines on its output ("cefhx: ..."), without the trace lines of its parts.
std::vector<std::string> hostLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("cefhx: ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

class ProgramEndE2eTest : public ::testing::Test {
protected:
    ProgramEndE2eTest() : install_(realBrowserHostPaths()) {
        LoopbackConfig config;
        config.product = "MorvickEnd-" + std::to_string(getpid());
        writeConfiguration(install_, config);
        // A runtime folder of the test's own, as XDG_RUNTIME_DIR must be: private to the user.
        mkdir(runtime().c_str(), 0700);
        install_.writeFile("wait.txt",
                           "wait login.html document.readyState == 'complete'\npause 86400000\n");
    }

    std::string runtime() const { return install_.path("runtime"); }

    // A run in the test's runtime folder, headless, its browser on the run's own profile.
    void prepare(ProgramRun& run) const {
        run.setEnv("XDG_RUNTIME_DIR", runtime());
        run.setEnv("CEFHX_HEADLESS", "1");
        run.setEnv("CEFHX_PROFILE_DIR", install_.path("browser-profile"));
    }

    // A run whose tour waits, once the login page is there, until the run is ended.
    void startWaiting(ProgramRun& run) const {
        prepare(run);
        run.setEnv("CEFHX_TOUR", install_.path("wait.txt"));
        run.setEnv("CEFHX_TOUR_LOG", install_.path("tour.log"));
        run.start();
    }

    // Nothing of the run is left: no browser process, no socket or link of the message loop
    // (its handle counter stays), no lock or socket of the single-instance check.
    void expectNothingLeft(const std::string& story) const {
        EXPECT_TRUE(processesMentioning(install_.path("browser-profile")).empty()) << story;
        std::vector<std::string> loop = namesIn(runtime() + "/msgloop");
        std::erase(loop, "counter");
        EXPECT_TRUE(loop.empty()) << joined(loop) << "\n" << story;
        EXPECT_TRUE(namesIn(runtime() + "/morvick").empty())
            << joined(namesIn(runtime() + "/morvick")) << "\n"
            << story;
    }

    TestInstall install_;
};

TEST_F(ProgramEndE2eTest, StartsThatCannotShowTheirWindowsEndNonZeroWithOneLineSayingWhy) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> env;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"no-browser",
         {{"CEFHX_CHROMIUM", install_.path("no-such-browser")}},
         {"CEFHX_CHROMIUM=" + install_.path("no-such-browser"), "install Chromium"}},
        {"bad-display",
         {{"CEFHX_HEADLESS", ""}, {"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", ""}},
         {"cannot open the display DISPLAY=:987", "check DISPLAY"}},
        {"no-display",
         {{"CEFHX_HEADLESS", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         {"no display: set DISPLAY"}},
    };
    for (const Case& c : cases) {
        ProgramRun run(install_, c.name, "unused");
        prepare(run);
        for (const auto& [name, value] : c.env) run.setEnv(name, value);
        run.start();
        const int code = run.wait(kStartGuardMs);
        const std::string story = c.name + " output:\n" + run.output();
        EXPECT_NE(code, 0) << story;
        EXPECT_NE(code, -1) << story;
        const std::vector<std::string> lines = hostLines(run.output());
        ASSERT_EQ(lines.size(), 1u) << story;
        for (const std::string& text : c.said) {
            EXPECT_NE(lines[0].find(text), std::string::npos) << text << "\n" << story;
        }
        expectNothingLeft(story);
    }
}

TEST_F(ProgramEndE2eTest, ASignalQuitsTheProgramAfterItsCleanUpWith128PlusTheSignal) {
    for (int number : {SIGTERM, SIGINT}) {
        std::remove(install_.path("tour.log").c_str());
        ProgramRun run(install_, "signal-" + std::to_string(number), "unused");
        startWaiting(run);
        ASSERT_TRUE(run.waitForFileText("tour.log", "done: wait login.html", kStartGuardMs))
            << run.output();

        // A second copy meanwhile hands over to this one and still ends with 0.
        ProgramRun second(install_, "second-" + std::to_string(number), "unused");
        prepare(second);
        second.start();
        EXPECT_EQ(second.wait(kStartGuardMs), 0) << second.output();
        EXPECT_TRUE(run.running());

        run.signal(number);
        const int code = run.wait(kStartGuardMs);
        const std::string story = "output:\n" + run.output();
        EXPECT_EQ(code, 128 + number) << story;
        expectNothingLeft(story);
    }
}

TEST_F(ProgramEndE2eTest, ABrowserThatGoesAwayEndsTheProgramNonZeroWithOneLine) {
    ProgramRun run(install_, "browser-gone", "unused");
    startWaiting(run);
    ASSERT_TRUE(run.waitForFileText("tour.log", "done: wait login.html", kStartGuardMs))
        << run.output();
    for (pid_t pid : processesMentioning(install_.path("browser-profile"))) kill(pid, SIGKILL);
    const int code = run.wait(kStartGuardMs);
    const std::string story = "output:\n" + run.output();
    EXPECT_EQ(code, 1) << story;
    const std::vector<std::string> lines = hostLines(run.output());
    // Scripts of the windows still in flight may fail after it, naming the closed connection.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("ended on its own") != std::string::npos;
                            }),
              1)
        << story;
    expectNothingLeft(story);
}

}  // namespace
}  // namespace e2e
