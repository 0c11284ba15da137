// The real MorvickNew headed under weston, Debian's reference Wayland compositor (its headless
// back end, with Xwayland), as on a Wayland desktop: Chromium draws through Xwayland, so what the
// host does to its X windows applies. Seen through X: the login window on screen, frame-less,
// with the bounding shape of its region.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lobby/e2e/program_run.h"
#include "lobby/e2e/test_install.h"
#include "platform/cefhx/test_display.h"
#include "platform/cefhx/test_screen_log.h"
#include "platform/cefhx/test_window.h"
#include "platform/cefhx/x11_desktop.h"

namespace e2e {
namespace {

using cefhx::XRect;
using cefhx::XWindowId;
using cefhx::testing::ScreenLog;
using cefhx::testing::TestDisplay;

// The login page's size, and its region: the window and a pixel more, corners of 9.
constexpr int kLoginWidth = 470, kLoginHeight = 343, kLoginCorner = 9;

std::string describe(const XRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

class HeadedWestonE2eTest : public ::testing::Test {
protected:
    HeadedWestonE2eTest() : install_(realBrowserHostPaths()) {
        LoopbackConfig config;
        config.product = "MorvickWeston-" + std::to_string(getpid());
        writeConfiguration(install_, config);
    }

    // What is wrong with the login window as X shows it; empty when nothing is.
    std::string loginComplaint(XWindowId login) {
        if (!display_.viewable(login)) return "the login is not viewable";
        const XRect client = display_.clientArea(login);
        if (client.width != kLoginWidth || client.height != kLoginHeight) {
            return "the login's client area is " + describe(client);
        }
        // Weston's window manager keeps the same margin on every side of a window (room for its
        // shadow); a title bar or border would make the top or a side differ.
        const XRect outer = display_.outerArea(login);
        const int left = client.x - outer.x, top = client.y - outer.y;
        const int right = outer.x + outer.width - client.x - client.width;
        const int bottom = outer.y + outer.height - client.y - client.height;
        if (top != left || right != left || bottom != left) {
            return "the login has a frame: " + describe(outer) + " around " + describe(client);
        }
        for (long side : display_.frameExtents(login)) {
            if (side != 0) return "the login has frame extents";
        }
        const std::vector<XRect> region =
            cefhx::roundedShape(0, 0, kLoginWidth + 1, kLoginHeight + 1, kLoginCorner, kLoginCorner,
                                client.width, client.height);
        if (display_.boundingShape(login) != region) {
            std::ostringstream shape;
            for (const XRect& r : display_.boundingShape(login)) shape << " " << describe(r);
            return "the login's bounding shape is" + shape.str();
        }
        return "";
    }

    TestInstall install_;
    TestDisplay display_{TestDisplay::Options{1280, 720, 96, "weston"}};
    ScreenLog log_;
};

TEST_F(HeadedWestonE2eTest, TheLoginShowsFramelessWithItsRegionThroughXwayland) {
    ProgramRun run(install_, "weston", "unused");
    run.showOn(display_.name());
    run.setEnv("WAYLAND_DISPLAY", display_.waylandDisplay());
    run.start();

    // On screen (the window manager's normal state), then settled as the program shaped it.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    XWindowId login = 0;
    std::string complaint = "the login never came on screen";
    while (std::chrono::steady_clock::now() < guard) {
        const std::vector<XWindowId> shown = log_.onScreenTitled("Login");
        if (shown.size() == 1) {
            login = shown.front();
            complaint = loginComplaint(login);
            if (complaint.empty()) break;
        }
        log_.update(100);
    }
    EXPECT_EQ(complaint, "") << run.output();

    // Closed from the desktop before any login, it ends the program.
    if (login) display_.askToClose(login);
    EXPECT_EQ(run.wait(), 0) << run.output();
    EXPECT_TRUE(cefhx::testing::processesMentioning(install_.path("browser-profile")).empty());
    // Once the program had a window on the screen, it never carried a page's address as title.
    for (const ScreenLog::Showing& s : log_.showings()) {
        if (s.beforeWithdrawn) continue;
        for (const std::string& t : s.titles)
            EXPECT_FALSE(cefhx::testing::addressLikeTitle(t)) << t;
    }
}

}  // namespace
}  // namespace e2e
