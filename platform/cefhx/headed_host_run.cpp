/*
 * Runs a test program against the browser host in headed mode. It makes a fresh temporary folder
 * holding a page and a 16/32-pixel icon file, opens a test display, and starts the host with a
 * ready function that runs the tests and then quits. The shared HeadedHostRun is filled in before
 * the host starts and cleared afterwards. Afterwards, leftover processes that mention the folder
 * fail the run, and the folder is removed.
 */
#include "platform/cefhx/headed_host_run.h"

#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <fstream>

#include "platform/cefhx/program_icon.h"
#include "platform/cefhx/test_window.h"
#include "platform/shared/icon_file_fixture.h"
#include "runtime/function.h"
#include "runtime/record.h"

namespace cefhx::testing {

// Opaque, with blue 0x5A, red x*8 and green y*8 for sides up to 32; for example, (1, 2) gives
// 0xFF08105A.
uint32_t testIconPixel(int x, int y) {
    return 0xFF00005Au | static_cast<uint32_t>(x) << 19 | static_cast<uint32_t>(y) << 11;
}

HeadedHostRun& headedRun() {
    // A single run per process, whose fields are meaningful only while runHeadedHost is running.
    static HeadedHostRun run;
    return run;
}

int runHeadedHost(const std::string& pageBackground, const std::function<int()>& tests) {
    return runHeadedHost(pageBackground, TestDisplay::Options{1280, 800}, tests);
}

int runHeadedHost(const std::string& pageBackground, const TestDisplay::Options& screen,
                  const std::function<int()>& tests) {
    HeadedHostRun& run = headedRun();
    char folder[] = "/tmp/cefhx-headed-XXXXXX";
    // mkdtemp fills in the X's in place; answering 2 keeps a setup failure apart from a failing
    // test's 1.
    if (!mkdtemp(folder)) return 2;
    run.folder = folder;
    std::ofstream(run.folder / "page.html")
        << "<!doctype html><title>page</title><body style='margin:0;background:" << pageBackground
        << "'>";
    // The program's icon, 16 and 32 pixels a side.
    const auto opaque = [](int, int) { return false; };
    std::ofstream(run.folder / kProgramIconFile, std::ios::binary)
        << platform::testing::joinedIconFile(
               {platform::testing::iconFile(16, 16, 32, {}, testIconPixel, opaque),
                platform::testing::iconFile(32, 32, 32, {}, testIconPixel, opaque)});
    setenv("CEFHX_PROFILE_DIR", (run.folder / "profile").c_str(), 1);
    setenv("CEFHX_HEADLESS", "0", 1);
    // Stays 1 unless the ready function ran the tests.
    int result = 1;
    try {
        TestDisplay display(screen);
        run.display = &display;
        run.x = X11Desktop::open();
        try {
            rt::Value ready = rt::Function::of("ready", [&](std::span<const rt::Value>) {
                result = tests();
                // Quitting from inside ready is what lets cef_app_main return.
                callHost("cef_app_quit", {});
                return rt::Value();
            });
            // The folder is the installation, as the program's working folder is.
            const std::filesystem::path workingFolder = std::filesystem::current_path();
            std::filesystem::current_path(run.folder);
            // Without a second X connection the host is not started, and the run fails.
            if (run.x) callHost("cef_app_main", {ready, rt::Record::of({{"locale", "en-US"}})});
            std::filesystem::current_path(workingFolder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the browser host did not run: %s\n", e.what());
        }
        // The test's own connection goes before the server does.
        run.x.reset();
        run.display = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no test display: %s\n", e.what());
    }
    // Any process still mentioning the folder turns even a passing result into 1.
    std::vector<int> left = processesMentioning(run.folder.string());
    if (!left.empty()) {
        std::fprintf(stderr, "%zu browser processes outlived quit\n", left.size());
        result = 1;
    }
    std::filesystem::remove_all(run.folder);
    return result;
}

}  // namespace cefhx::testing
