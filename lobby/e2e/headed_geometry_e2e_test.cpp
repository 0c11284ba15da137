// The real MorvickNew headed on a private Xvfb, under openbox and icewm (and fluxbox), at two
// screen sizes and at device scales 2 and 1.5: what a person sees of its windows. The tour waits on
// a gate file at each stop while the test looks through X: every program window (with the window
// manager's frame) lies inside the work area, the lobby maximised after the login has the bounding
// shape of the region its on_size gives for its size, and the root window shows the lobby's Quit
// and Log out buttons where the page says they are.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lobby/e2e/gated_tour.h"
#include "lobby/e2e/png_image.h"
#include "lobby/e2e/program_run.h"
#include "lobby/e2e/test_install.h"
#include "platform/cefhx/system_metrics.h"
#include "platform/cefhx/test_display.h"
#include "platform/cefhx/x11_desktop.h"

namespace e2e {
namespace {

using cefhx::XRect;
using cefhx::XWindowId;
using cefhx::testing::TestDisplay;

constexpr int kTourGuardMs = 300000;

struct Screen {
    std::string windowManager;
    int width = 0;
    int height = 0;
    int dpi = 96;
};

std::string nameOf(const ::testing::TestParamInfo<Screen>& info) {
    return info.param.windowManager + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height) + "_dpi" + std::to_string(info.param.dpi);
}

class HeadedGeometryE2eTest : public ::testing::TestWithParam<Screen> {
protected:
    HeadedGeometryE2eTest() : install_(realBrowserHostPaths()) {}

    double scale() const { return GetParam().dpi / 96.0; }

    // Looks again and again (the window manager and Chromium settle) until check answers an
    // empty text, or a minute has gone; answers the last complaint.
    static std::string settle(const std::function<std::string()>& check) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string complaint;
        while (!(complaint = check()).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return complaint;
    }

    // The viewable program window whose title starts with the text; 0 when none.
    static XWindowId windowTitled(TestDisplay& display, const std::string& start) {
        for (XWindowId w : display.viewableClients()) {
            if (display.title(w).rfind(start, 0) == 0) return w;
        }
        return 0;
    }

    // What shows, for a complaint: the viewable windows' titles and client areas.
    static std::string shown(TestDisplay& display) {
        std::ostringstream out;
        for (XWindowId w : display.viewableClients()) {
            const XRect r = display.clientArea(w);
            out << " [" << display.title(w) << " " << r.x << "," << r.y << " " << r.width << "x"
                << r.height << "]";
        }
        return out.str();
    }

    // Every viewable window, with the frame the window manager gives it, inside the work area.
    static std::string insideWorkArea(TestDisplay& display) {
        const XRect area = display.workArea();
        for (XWindowId w : display.viewableClients()) {
            const XRect client = display.clientArea(w);
            XRect r = client;
            const std::vector<long> frame = display.frameExtents(w);
            if (frame.size() == 4) {
                r.x -= static_cast<int>(frame[0]);
                r.width += static_cast<int>(frame[0] + frame[1]);
                r.y -= static_cast<int>(frame[2]);
                r.height += static_cast<int>(frame[2] + frame[3]);
            }
            if (r.x < area.x || r.y < area.y || r.x + r.width > area.x + area.width ||
                r.y + r.height > area.y + area.height) {
                std::ostringstream out;
                out << display.title(w) << " at " << r.x << "," << r.y << " " << r.width << "x"
                    << r.height << " (client " << client.x << "," << client.y << " " << client.width
                    << "x" << client.height << ") leaves the work area " << area.x << "," << area.y
                    << " " << area.width << "x" << area.height;
                return out.str();
            }
        }
        return "";
    }

    // The bounding shape the window gets from a region (left, top, right, bottom, corner in the
    // program's pixels) at the display's scale.
    std::vector<XRect> regionShape(int left, int top, int right, int bottom, int corner,
                                   const XRect& client) const {
        const auto px = [&](int v) { return cefhx::toDisplayPixels(v, scale()); };
        return cefhx::roundedShape(px(left), px(top), px(right), px(bottom), px(corner), px(corner),
                                   client.width, client.height);
    }

    static std::string describe(const std::vector<XRect>& shape) {
        if (shape.empty()) return "none";
        int right = 0, bottom = 0;
        for (const XRect& r : shape) {
            right = std::max(right, r.x + r.width);
            bottom = std::max(bottom, r.y + r.height);
        }
        return std::to_string(shape.size()) + " rectangles to " + std::to_string(right) + "x" +
               std::to_string(bottom);
    }

    // The lobby page names its buttons' places in its title: "Lobby quit x y w h logOut x y w h"
    // in its own pixels.
    static bool buttonsOf(const std::string& title, XRect* quit, XRect* logOut) {
        return std::sscanf(title.c_str(), "Lobby quit %d %d %d %d logOut %d %d %d %d", &quit->x,
                           &quit->y, &quit->width, &quit->height, &logOut->x, &logOut->y,
                           &logOut->width, &logOut->height) == 8;
    }

    // The root window's pixel a few pixels inside the button's left edge, half way down, is the
    // button's white.
    std::string buttonShows(TestDisplay& display, const XRect& client, const XRect& button,
                            const char* name) {
        int width = 0, height = 0;
        const std::vector<unsigned char> rgb = display.screenRgb(&width, &height);
        const int x = client.x + cefhx::toDisplayPixels(button.x + 4, scale());
        const int y = client.y + cefhx::toDisplayPixels(button.y + button.height / 2, scale());
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return std::string(name) + " is off the screen";
        }
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        if (rgb[at] < 240 || rgb[at + 1] < 240 || rgb[at + 2] < 240) {
            return std::string(name) + " does not show at " + std::to_string(x) + "," +
                   std::to_string(y) + ": the screen has " + std::to_string(rgb[at]) + "," +
                   std::to_string(rgb[at + 1]) + "," + std::to_string(rgb[at + 2]);
        }
        return "";
    }

    void screenshot(TestDisplay& display, const std::string& name) {
        int width = 0, height = 0;
        const std::vector<unsigned char> rgb = display.screenRgb(&width, &height);
        install_.writeFile("screen/" + name + ".png", encodePng(rgbImage(width, height, rgb)));
    }

    TestInstall install_;
    GatedTour tour_{install_};
};

TEST_P(HeadedGeometryE2eTest, WindowsStayInTheWorkAreaAndTheLobbyShowsWhole) {
    const Screen& screen = GetParam();
    TestDisplay display(
        TestDisplay::Options{screen.width, screen.height, screen.dpi, screen.windowManager});
    const cefhx::MetricsScreen metrics{};
    const int frameX = cefhx::systemMetric(32, metrics);
    const int frameY = cefhx::systemMetric(33, metrics);

    tour_.line("wait lobby.html document.body.dataset.configured === '1'");
    tour_.line("wait login.html document.body.dataset.state === 'ready'");
    const int atLogin = tour_.stop("login.html", "01-login");
    tour_.line("fill login.html #user player1");
    tour_.line("fill login.html #pass secret");
    tour_.line("click login.html #logIn");
    tour_.line("wait lobby.html document.body.dataset.loggedIn === '1'");
    // Where the buttons are as the page lays itself out for its size now.
    const int atLobby =
        tour_.stop("lobby.html", "02-lobby",
                   "const at = id => { const r = "
                   "document.getElementById(id).getBoundingClientRect(); return [r.x, "
                   "r.y, r.width, r.height].map(Math.round).join(' '); }; "
                   "document.title = 'Lobby quit ' + at('quit') + ' logOut ' + "
                   "at('logOut');");
    tour_.line("click lobby.html button[data-room=\"101-1-1\"]");
    tour_.line("wait game.html document.getElementById('log').textContent.includes('openGame')");
    const int atQuiz = tour_.stop("game.html", "03-quiz");
    tour_.line("click game.html #leave");
    tour_.line("wait lobby.html document.body.dataset.openRooms === '0'");
    tour_.line("click lobby.html #quit");

    const std::string runtimeDir = install_.path("runtime");
    ::mkdir(runtimeDir.c_str(), 0700);
    LoopbackConfig config;
    config.product = "MorvickGeometry-" + std::to_string(getpid());
    writeConfiguration(install_, config);
    ProgramRun run(install_, "geometry", "unused");
    tour_.play(run, "geometry-tour.txt", display.name());
    run.setEnv("XDG_RUNTIME_DIR", runtimeDir);
    run.start();

    // The login window: whole (its region is the window and a pixel more), in the work area.
    ASSERT_TRUE(tour_.reached(atLogin)) << tour_.log();
    EXPECT_EQ(settle([&]() -> std::string {
                  const XWindowId login = windowTitled(display, "Login");
                  if (!login) return "no login window:" + shown(display);
                  const XRect client = display.clientArea(login);
                  const XRect inProgram = cefhx::toProgramPixels(client, scale());
                  const int width = inProgram.width;
                  const int height = inProgram.height;
                  if (width != 470 || height != 343) {
                      return "the login is " + std::to_string(client.width) + "x" +
                             std::to_string(client.height);
                  }
                  const std::vector<XRect> shape = display.boundingShape(login);
                  if (shape != regionShape(0, 0, width + 1, height + 1, 9, client)) {
                      return "the login's shape is " + describe(shape);
                  }
                  return insideWorkArea(display);
              }),
              "")
        << run.output();
    screenshot(display, "01-login");
    tour_.go("01-login");

    // The lobby, maximised at the login: its shape is its region for the maximised size, and
    // Quit and Log out show on the screen.
    ASSERT_TRUE(tour_.reached(atLobby)) << tour_.log();
    EXPECT_EQ(
        settle([&]() -> std::string {
            const XWindowId lobby = windowTitled(display, "Lobby");
            if (!lobby) return "no lobby window:" + shown(display);
            const std::vector<std::string> state = display.netWmState(lobby);
            if (std::count(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != 1) {
                return "the lobby is not maximised";
            }
            const XRect client = display.clientArea(lobby);
            const int width = cefhx::toProgramPixels(client, scale()).width;
            const int height = cefhx::toProgramPixels(client, scale()).height;
            const std::vector<XRect> shape = display.boundingShape(lobby);
            const std::vector<XRect> region =
                regionShape(frameY - 1, frameX - 1, width + frameY, height + frameX, 5, client);
            if (shape != region) {
                return "the lobby " + std::to_string(client.width) + "x" +
                       std::to_string(client.height) + " has the shape " + describe(shape) +
                       ", its region is " + describe(region);
            }
            XRect quit, logOut;
            if (!buttonsOf(display.title(lobby), &quit, &logOut)) {
                return "the lobby's title names no buttons: " + display.title(lobby);
            }
            if (std::string seen = buttonShows(display, client, quit, "Quit"); !seen.empty()) {
                return seen;
            }
            if (std::string seen = buttonShows(display, client, logOut, "Log out"); !seen.empty()) {
                return seen;
            }
            return insideWorkArea(display);
        }),
        "");
    screenshot(display, "02-lobby");
    tour_.go("02-lobby");

    // A game window the program sizes and centres by the work area's metrics.
    ASSERT_TRUE(tour_.reached(atQuiz)) << tour_.log();
    EXPECT_EQ(settle([&]() -> std::string {
                  if (!windowTitled(display, "Page game"))
                      return "no game window:" + shown(display);
                  return insideWorkArea(display);
              }),
              "")
        << run.output();
    screenshot(display, "03-quiz");
    tour_.go("03-quiz");

    const int exitCode = run.wait(kTourGuardMs);
    EXPECT_EQ(exitCode, 0) << tour_.log() << run.output();
    EXPECT_NE(tour_.log().find("\ntour done"), std::string::npos) << tour_.log() << run.output();
}

INSTANTIATE_TEST_SUITE_P(Openbox, HeadedGeometryE2eTest,
                         ::testing::Values(Screen{"openbox", 1600, 1000},
                                           Screen{"openbox", 1280, 720},
                                           Screen{"openbox", 2560, 1440, 192}),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Icewm, HeadedGeometryE2eTest,
                         ::testing::Values(Screen{"icewm", 1600, 1000}, Screen{"icewm", 1280, 720},
                                           Screen{"icewm", 2560, 1440, 192},
                                           Screen{"icewm", 1920, 1080, 144}),
                         nameOf);
// A third window manager, with a tool bar of its own, at the small screen.
INSTANTIATE_TEST_SUITE_P(Fluxbox, HeadedGeometryE2eTest,
                         ::testing::Values(Screen{"fluxbox", 1280, 720}), nameOf);

}  // namespace
}  // namespace e2e
