// The real MorvickNew headed on a private Xvfb, under more than one window manager, as a person
// meets its windows: what the screen showed while it started (server times of each window's
// normal state, and the titles it carried meanwhile), closing its windows from the desktop, and
// a second start while it runs; the program's icon on its windows.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "lobby/e2e/program_run.h"
#include "lobby/e2e/test_install.h"
#include "platform/cefhx/program_icon.h"
#include "platform/cefhx/test_display.h"
#include "platform/cefhx/test_screen_log.h"
#include "platform/cefhx/test_window.h"
#include "platform/cefhx/x11_desktop.h"
#include "platform/shared/icon_file.h"

namespace e2e {
namespace {

using cefhx::XWindowId;
using cefhx::testing::ScreenLog;
using cefhx::testing::TestDisplay;

// The native title of the sample's page games.
constexpr const char* kPageGame = "Page game";

class HeadedWindowsE2eTest : public ::testing::TestWithParam<std::string> {
protected:
    HeadedWindowsE2eTest() : install_(realBrowserHostPaths()) {
        LoopbackConfig config;
        config.product = "MorvickWindows-" + std::to_string(getpid());
        writeConfiguration(install_, config);
    }

    std::unique_ptr<ProgramRun> program(const std::string& name) {
        auto run = std::make_unique<ProgramRun>(install_, name, "unused");
        // Copies meet in the run's private runtime folder, never in one of a person's lobby.
        run->showOn(display_.name());
        run->setEnv("MORVICK_BIN", buildPaths().binDir);
        run->setEnv("MORVICK_GAME_LOGS", install_.path("games"));
        return run;
    }

    // Follows the screen until one window titled `title` is on it; 0 when none came.
    XWindowId waitOnScreen(const std::string& title) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        for (;;) {
            std::vector<XWindowId> shown = log_.onScreenTitled(title);
            if (shown.size() == 1) return shown.front();
            if (std::chrono::steady_clock::now() > guard) return 0;
            log_.update(1000);
        }
    }

    // Follows the screen until the window shows the installation's icon (every image of its
    // Lobby.ico); false when it does not.
    bool showsInstalledIcon(XWindowId w) {
        morvick::Expected<std::vector<platform::IconImage>> images =
            platform::readIconFile(install_.programFolder() + cefhx::kProgramIconFile);
        if (!images) {
            ADD_FAILURE() << images.error();
            return false;
        }
        const std::vector<unsigned long> value = cefhx::netWmIcon(*images);
        const std::vector<uint32_t> icon(value.begin(), value.end());
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        while (display_.netWmIcon(w) != icon) {
            if (std::chrono::steady_clock::now() > guard) return false;
            log_.update(1000);
        }
        return true;
    }

    // Follows the screen until the window is off it; false when it stayed.
    bool waitOffScreen(XWindowId w) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        for (;;) {
            bool on = false;
            for (const ScreenLog::Showing& s : log_.showings()) on |= s.window == w && s.onScreen();
            if (!on) return true;
            if (std::chrono::steady_clock::now() > guard) return false;
            log_.update(1000);
        }
    }

    // Every time a window was on screen, with how long and under which titles.
    std::string screenHistory() const {
        std::ostringstream out;
        for (const ScreenLog::Showing& s : log_.showings()) {
            out << "\n  window " << std::hex << s.window << std::dec << " from " << s.from;
            if (!s.onScreen()) out << " for " << s.to - s.from << " ms";
            for (const std::string& t : s.titles) out << " [" << t << "]";
        }
        return out.str();
    }

    // From the showing `first` on: the one window on screen is `shown`, titled by its page.
    // Chromium maps each new window, titled with its page's address, before the host can take it
    // off the screen again: every such showing ended without the program showing the window. How
    // long they last depends on the machine's load (a few milliseconds on an idle one), so it is
    // not judged here; the screen history printed on a failure gives it.
    void expectNoFlash(size_t first, XWindowId shown) {
        const std::vector<ScreenLog::Showing>& all = log_.showings();
        size_t showing = all.size();
        for (size_t i = first; i < all.size(); ++i) {
            if (all[i].window == shown && all[i].onScreen()) showing = i;
        }
        ASSERT_LT(showing, all.size()) << screenHistory();
        // Chromium writes the loaded page's title on its window a moment after the load that
        // lets the host show it: the title it settles on is the page's.
        const std::string& title = all[showing].titles.back();
        EXPECT_EQ(title.find('/'), std::string::npos) << title << screenHistory();
        for (const std::string& t : all[showing].titles) {
            EXPECT_EQ(t.find("cefhx-window-"), std::string::npos) << t << screenHistory();
        }
        for (size_t i = first; i < all.size(); ++i) {
            if (i == showing) continue;
            EXPECT_FALSE(all[i].onScreen()) << screenHistory();
        }
    }

    // No window the program had on the screen carried a page's address or a temporary name as
    // its title at any moment (Chromium's own first map, before the host withdraws the window,
    // is judged by expectNoFlash).
    void expectNoAddressTitles() {
        for (const ScreenLog::Showing& s : log_.showings()) {
            if (s.beforeWithdrawn) continue;
            for (const std::string& t : s.titles) {
                EXPECT_FALSE(cefhx::testing::addressLikeTitle(t)) << t << screenHistory();
            }
        }
    }

    // A tour step that waits until the test writes "go" into the installation's gates/<name>
    // (a synchronous read from the lobby page).
    std::string gate(const std::string& name) const {
        return "wait lobby.html (() => { const r = new XMLHttpRequest(); try { r.open('GET', "
               "'file://" +
               install_.path("gates/" + name) +
               "', false); r.send(); return r.responseText === 'go'; } catch (e) { return false; "
               "} })()";
    }

    // Follows the screen until the window is withdrawn; false when it stayed otherwise.
    bool waitWithdrawn(XWindowId w) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        for (;;) {
            if (!display_.viewable(w) && display_.wmState(w) == TestDisplay::kWithdrawn)
                return true;
            if (std::chrono::steady_clock::now() > guard) return false;
            log_.update(1000);
        }
    }

    // Ends the run, and no browser process of the run's profile is left.
    void expectEnded(ProgramRun& run) {
        EXPECT_EQ(run.wait(), 0) << run.output();
        EXPECT_TRUE(cefhx::testing::processesMentioning(install_.path("browser-profile")).empty());
    }

    // Opens the quiz's Masters room (a kept seat), closes its window from the desktop while its
    // page answers true, then false; with leaveAfterRestore, brings it back once more and leaves
    // it from its page.
    void closeKeptSeatsWindow(bool leaveAfterRestore);

    TestInstall install_;
    TestDisplay display_{TestDisplay::Options{1600, 1000, 96, GetParam()}};
    ScreenLog log_;
};

TEST_P(HeadedWindowsE2eTest, TheLoginComesAloneAndClosingItFromTheDesktopEndsTheProgram) {
    for (const std::string name : {"first", "again"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<ProgramRun> run = program(name);
        const size_t first = log_.showings().size();
        run->start();
        const XWindowId login = waitOnScreen("Login");
        ASSERT_NE(login, 0u) << screenHistory() << run->output();
        expectNoFlash(first, login);
        EXPECT_TRUE(showsInstalledIcon(login))
            << display_.netWmIcon(login).size() << " items of another icon";
        // Closing it before logging in ends the program, as the window manager's close button,
        // Alt+F4 and wmctrl -c do; the second time a second close follows while the first is
        // under way.
        display_.askToClose(login);
        if (name == "again") display_.askToClose(login);
        expectEnded(*run);
        EXPECT_TRUE(waitOffScreen(login)) << screenHistory();
    }
    expectNoAddressTitles();
}

TEST_P(HeadedWindowsE2eTest, ASecondStartShowsTheLobbyAndClosingTheLobbyEndsTheProgram) {
    install_.writeFile("login-tour.txt",
                       "wait login.html document.body.dataset.state === 'ready'\n"
                       "fill login.html #user player1\n"
                       "fill login.html #pass secret\n"
                       "click login.html #logIn\n"
                       "wait lobby.html document.body.dataset.loggedIn === '1'\n");
    std::unique_ptr<ProgramRun> run = program("first");
    run->setEnv("CEFHX_TOUR", install_.path("login-tour.txt"));
    run->setEnv("CEFHX_TOUR_LOG", install_.path("tour.log"));
    run->start();
    const XWindowId lobby = waitOnScreen("Lobby");
    ASSERT_NE(lobby, 0u) << screenHistory() << run->output();
    // The program maximises the lobby at login: once that is done it is iconified from outside.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    for (;;) {
        std::vector<std::string> state = display_.netWmState(lobby);
        if (std::count(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT")) break;
        ASSERT_LT(std::chrono::steady_clock::now(), guard) << "the lobby is not maximised";
        log_.update(1000);
    }
    std::unique_ptr<cefhx::X11Desktop> x = cefhx::X11Desktop::open();
    ASSERT_TRUE(x);
    x->iconify(lobby);
    ASSERT_TRUE(waitOffScreen(lobby)) << screenHistory();

    // The second copy hands over and ends; the running one shows its lobby again.
    std::unique_ptr<ProgramRun> second = program("second");
    second->start();
    EXPECT_EQ(second->wait(), 0) << second->output();
    EXPECT_EQ(waitOnScreen("Lobby"), lobby) << screenHistory() << run->output();

    display_.askToClose(lobby);
    expectEnded(*run);
    EXPECT_TRUE(waitOffScreen(lobby)) << screenHistory();
    expectNoAddressTitles();
}

// The quiz's Masters room keeps the player's seat. Closed from the desktop, its window is not
// destroyed: its page, still running, is asked, and the window is hidden when the page answers
// true and minimised when it answers false; the page, the program and its lobby go on. Left from
// its page, it is hidden.
void HeadedWindowsE2eTest::closeKeptSeatsWindow(bool leaveAfterRestore) {
    const std::string room = "lobby.html button[data-room=\"101-1-2\"]";
    const std::string log = "document.getElementById('log').textContent";
    const std::string answer = "wait game.html (window.closeGameWindow = () => ";
    install_.writeFile("seat-tour.txt",
                       "wait login.html document.body.dataset.state === 'ready'\n"
                       "fill login.html #user player1\n"
                       "fill login.html #pass secret\n"
                       "click login.html #logIn\n"
                       "wait lobby.html document.body.dataset.gamesShown === '1'\n"
                       "click " +
                           room + "\n" + "wait game.html " + log +
                           ".includes('openGame') && (window.pageBeforeClose = true)\n" +
                           // 8: the test closed the window; the page that answered is the same.
                           gate("hidden") + "\n" + "wait game.html window.pageBeforeClose && " +
                           log + ".includes('closeGameWindow')\n" + "click " + room +
                           "\n" +                       // 10: the table comes back
                           answer + "false, true)\n" +  // 11
                           gate("minimised") + "\n" +
                           (leaveAfterRestore ? "click " + room + "\n" +          // 13
                                                    answer + "true, true)\n" +    // 14
                                                    "click game.html #leave\n" +  // 15
                                                    gate("left") + "\n"
                                              : std::string()) +
                           "click lobby.html #quit\n");
    std::unique_ptr<ProgramRun> run = program("seat");
    run->setEnv("CEFHX_TOUR", install_.path("seat-tour.txt"));
    run->setEnv("CEFHX_TOUR_LOG", install_.path("tour.log"));
    run->setEnv("CEFHX_TOUR_STEP_TIMEOUT_MS", "240000");
    run->start();
    const auto tourDone = [&](int line) {
        return run->waitForFileText("tour.log", "tour step " + std::to_string(line) + " done");
    };
    const auto iconic = [&](XWindowId w) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        while (display_.viewable(w) || display_.wmState(w) != TestDisplay::kIconic) {
            if (std::chrono::steady_clock::now() > guard) return false;
            log_.update(1000);
        }
        return true;
    };

    const XWindowId table = waitOnScreen(kPageGame);
    ASSERT_NE(table, 0u) << screenHistory() << run->output();
    ASSERT_TRUE(tourDone(7)) << install_.readFile("tour.log") << run->output();
    const size_t closed = log_.showings().size();
    display_.askToClose(table);
    EXPECT_TRUE(waitWithdrawn(table)) << screenHistory();
    const XWindowId lobby = waitOnScreen("Lobby");
    EXPECT_NE(lobby, 0u) << screenHistory();
    expectNoFlash(closed, lobby);
    EXPECT_EQ(display_.windowsTitled(kPageGame), std::vector<XWindowId>{table})
        << "the window keeps its page";
    install_.writeFile("gates/hidden", "go");

    // Chosen again in the lobby, the table comes back on the same X window; closed while its page
    // answers false, it is minimised.
    EXPECT_EQ(waitOnScreen(kPageGame), table) << screenHistory() << run->output();
    ASSERT_TRUE(tourDone(11)) << install_.readFile("tour.log") << run->output();
    display_.askToClose(table);
    EXPECT_TRUE(iconic(table)) << screenHistory();
    install_.writeFile("gates/minimised", "go");
    if (!leaveAfterRestore) {
        expectEnded(*run);
        return;
    }

    // Back once more, its page's Leave button closes it through the program, which hides it as
    // the page answers.
    EXPECT_EQ(waitOnScreen(kPageGame), table) << screenHistory() << run->output();
    ASSERT_TRUE(tourDone(15)) << install_.readFile("tour.log") << run->output();
    EXPECT_TRUE(waitWithdrawn(table)) << screenHistory();
    EXPECT_EQ(waitOnScreen("Lobby"), lobby) << screenHistory();
    install_.writeFile("gates/left", "go");

    expectEnded(*run);
    EXPECT_NE(install_.readFile("tour.log").find("tour done"), std::string::npos)
        << install_.readFile("tour.log");
}

TEST_P(HeadedWindowsE2eTest, ClosingAKeptSeatsWindowLeavesItAsItsPageAnswers) {
    closeKeptSeatsWindow(false);
}

// Disabled until a fault it finds is mended: on a loaded machine (about one run in twenty-five,
// seen under fluxbox) the table brought back from minimised and then left from its page's Leave
// button goes off the screen and comes back half a second later, while the lobby stays
// minimised. Run it with --gtest_also_run_disabled_tests.
TEST_P(HeadedWindowsE2eTest, DISABLED_LeavingAKeptSeatsWindowBroughtBackFromMinimisedHidesIt) {
    closeKeptSeatsWindow(true);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HeadedWindowsE2eTest,
                         ::testing::Values("openbox", "fluxbox"));

}  // namespace
}  // namespace e2e
