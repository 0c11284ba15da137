// Headed start-up of the real MorvickNew on the real browser host, in interleaved pairs with bare
// Chromium opening the same two windows, on a private Xvfb with openbox:
//   startup-headed-vs-chromium  from the process's start to the login window on screen with the
//                               login page's title, as the X server tells it (the window manager's
//                               normal state and the title, in the server's times)
// The program opens the lobby and then the login page as application windows and shows the login
// once its page has loaded. The reference is Chromium with the browser host's headed command line
// (no window at start, the DevTools pipe) that, once its pipe answers, is asked for the lobby and
// then the login file as application windows (--app) back to back, as the host asks; Chromium puts
// its windows on screen as it makes them, and titles them with their page's title once the page
// has it. Every run gets a fresh profile and runtime folder of its own.
//
//   lobby_headed_startup_bench [pairs]        (default 7)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "bench/support/bare_chromium.h"
#include "bench/support/pair_summary.h"
#include "bench/support/titled_window_watch.h"
#include "lobby/e2e/program_run.h"
#include "lobby/e2e/test_install.h"
#include "platform/cefhx/test_display.h"

namespace {

constexpr int kGuardMs = 120000;
constexpr const char* kLoginTitle = "Login";

// A fresh folder under the installation for one run.
std::string freshFolder(const e2e::TestInstall& install, const std::string& name) {
    const std::string path = install.path(name);
    if (mkdir(path.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot make the folder " + path);
    }
    return path;
}

double programRun(const e2e::TestInstall& install, cefhx::testing::TestDisplay& display,
                  int index) {
    const std::string name = "run" + std::to_string(index);
    e2e::ProgramRun run(install, name, name);
    run.setEnv("DISPLAY", display.name());
    run.setEnv("CEFHX_HEADLESS", "0");
    run.setEnv("XDG_RUNTIME_DIR", freshFolder(install, "runtime-" + name));
    run.setEnv("CEFHX_PROFILE_DIR", install.path("profile-" + name));
    bench::TitledWindowWatch watch;
    const unsigned long started = watch.now();
    run.start();
    bench::TitledWindowWatch::Shown login{};
    try {
        login = watch.waitShown(kLoginTitle, kGuardMs);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("MorvickNew: ") + e.what() + ":\n" + run.output());
    }
    // Closing the login before logging in ends the program.
    display.askToClose(login.window);
    const int code = run.wait(kGuardMs);
    if (code != 0) {
        throw std::runtime_error("MorvickNew ended with " + std::to_string(code) +
                                 " after its login window was closed:\n" + run.output());
    }
    return static_cast<double>(login.time - started);
}

double bareRun(const e2e::TestInstall& install, int index) {
    const std::string name = "bare" + std::to_string(index);
    const std::string resources = "file://" + install.programFolder() + "resource/";
    setenv("XDG_RUNTIME_DIR", freshFolder(install, "runtime-" + name).c_str(), 1);
    bench::TitledWindowWatch watch;
    const unsigned long started = watch.now();
    bench::BareChromium bare(install.path("profile-" + name), "", true);
    // A second copy started before the browser is up would become a browser of its own.
    bare.call("Browser.getVersion");
    bare.openAppWindow(resources + "lobby.html");
    bare.openAppWindow(resources + "login.html");
    try {
        return static_cast<double>(watch.waitShown(kLoginTitle, kGuardMs).time - started);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("bare Chromium: ") + e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 7;
    if (pairs < 1) {
        std::fprintf(stderr, "usage: %s [pairs >= 1]\n", argv[0]);
        return 2;
    }
    try {
        cefhx::testing::TestDisplay display(cefhx::testing::TestDisplay::Options{1920, 1080});
        e2e::BuildPaths paths = e2e::buildPaths();
        paths.testHost = paths.binDir + "/libcefhx.so";
        e2e::TestInstall install(paths);
        e2e::LoopbackConfig config;
        config.product = "MorvickHeadedBench-" + std::to_string(getpid());
        e2e::writeConfiguration(install, config);

        bench::PairSummary startup("startup-headed-vs-chromium", "ms");
        for (int i = 0; i < pairs; ++i) {
            const double ours = programRun(install, display, i);
            startup.add(ours, bareRun(install, i));
        }
        std::fputs(startup
                       .report("MorvickNew start to its login window on screen (Xvfb, openbox)",
                               "bare Chromium opening the lobby and login files as two --app "
                               "windows, to the login window on screen")
                       .c_str(),
                   stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lobby_headed_startup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
