/*
 * Checks the command lines built from ChromiumOptions without starting a browser. Each test fills
 * in options, builds the argument vector and looks for exact elements with has, so an argument
 * counts only when a whole element equals it. The tests cover start-page handling, the X11 switch
 * in both the main and the application-window command lines, and text with blanks or shell
 * characters staying one element.
 */
#include "platform/cefhx/chromium_process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cefhx {
namespace {

// Whole-element match: a switch that appears only inside a longer argument is not found.
bool has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

TEST(ChromiumArguments, NoWindowOrStartPageExistsBeforeTheProgramOpensOne) {
    ChromiumOptions o;
    o.profileDir = "/tmp/profile";
    // The start-page rule must hold headed and headless alike, while --headless=new follows the
    // mode.
    for (bool headless : {false, true}) {
        o.headless = headless;
        std::vector<std::string> args = chromiumArguments(o);
        EXPECT_TRUE(has(args, "--no-startup-window")) << headless;
        EXPECT_FALSE(has(args, "about:blank")) << headless;
        EXPECT_EQ(has(args, "--headless=new"), headless);
    }
}

TEST(ChromiumArguments, AStartPageTakesThePlaceOfNoWindowAsOneArgument) {
    ChromiumOptions o;
    o.profileDir = "/tmp/profile";
    // Blanks, a semicolon and a dash fragment inside the path; a count of exactly 1 shows the page
    // was neither split nor added twice.
    o.startPage = "/tmp/a page;--x.html";
    std::vector<std::string> args = chromiumArguments(o);
    EXPECT_FALSE(has(args, "--no-startup-window"));
    EXPECT_EQ(std::count(args.begin(), args.end(), o.startPage), 1);
}

TEST(ChromiumArguments, WithAnXDisplayChromiumDrawsOnItAlsoOnAWaylandDesktop) {
    ChromiumOptions o;
    o.profileDir = "/tmp/profile";
    for (bool headless : {false, true}) {
        for (bool x11 : {false, true}) {
            o.headless = headless;
            o.x11 = x11;
            // Of the four combinations, only headed with x11 expects the switch.
            const bool wanted = !headless && x11;
            EXPECT_EQ(has(chromiumArguments(o), "--ozone-platform=x11"), wanted) << headless << x11;
            EXPECT_EQ(has(appWindowArguments(o, "about:blank"), "--ozone-platform=x11"), wanted)
                << headless << x11;
        }
    }
}

TEST(ChromiumArguments, AnApplicationWindowGoesToTheSameProfileAsOneArgument) {
    ChromiumOptions o;
    o.profileDir = "/tmp/my profile";
    // A page address with blanks and shell characters stays one argument, never split or
    // read as a switch of its own.
    std::vector<std::string> args = appWindowArguments(o, "about:blank#a b;--x");
    EXPECT_EQ(args.front(), o.binary);
    EXPECT_TRUE(has(args, "--user-data-dir=/tmp/my profile"));
    EXPECT_EQ(args.back(), "--app=about:blank#a b;--x");
    EXPECT_FALSE(has(args, "--remote-debugging-pipe"));
}

}  // namespace
}  // namespace cefhx
