/*
 * Checks findBrowser and chooseHeadless against hand-built environments, so the real PATH and
 * display never matter. The fixture's program() writes small scripts into a test folder with a
 * chosen mode. This lets each case make runnable and non-runnable candidates.
 */
#include "platform/cefhx/browser_choice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/test_folder.h"

namespace cefhx {
namespace {

class BrowserChoiceTest : public ::testing::Test {
protected:
    // An executable (or, with mode 0644, a plain) file at folder/name.
    std::string program(const std::string& folder, const std::string& name, int mode = 0755) {
        std::filesystem::create_directories(dir_ / folder);
        const std::string path = dir_ / (folder + "/" + name);
        // The content only needs to exist; the mode set next decides whether isExecutableFile
        // accepts the file.
        std::ofstream(path) << "#!/bin/sh\n";
        chmod(path.c_str(), static_cast<mode_t>(mode));
        return path;
    }

    rt::testing::TestFolder dir_;
};

TEST_F(BrowserChoiceTest, TheNamedBrowserComesFirstThenPathInItsOrderThenDebiansBinary) {
    const std::string google = program("a", "google-chrome");
    const std::string chromium = program("b", "chromium");
    program("b", "chromium-browser");
    // The relative entry and the empty entry between the folders exercise the skipping in onPath.
    // google-chrome sits in the earlier folder yet still loses to chromium.
    const std::string path = "relative:" + (dir_ / "a") + "::" + (dir_ / "b");

    BrowserEnvironment env;
    env.path = path;
    // chromium is asked for before google-chrome, wherever on PATH each is.
    EXPECT_EQ(findBrowser(env).value(), chromium);
    std::filesystem::remove(chromium);
    EXPECT_EQ(findBrowser(env).value(), dir_ / "b/chromium-browser");
    std::filesystem::remove(dir_ / "b/chromium-browser");
    EXPECT_EQ(findBrowser(env).value(), google);

    // CEFHX_CHROMIUM wins over PATH.
    env.chromium = program("c", "my-browser");
    EXPECT_EQ(findBrowser(env).value(), env.chromium);

    // A file that cannot run is not taken from PATH either.
    env.chromium.clear();
    env.path = dir_ / "d";
    // Mode 0644 leaves chromium present but not executable, so it must be passed over.
    program("d", "chromium", 0644);
    const morvick::Expected<std::string> fallback = findBrowser(env);
    // The outcome depends on whether this machine has Debian's binary installed, so both results
    // are accepted.
    if (std::filesystem::exists(kDebianChromium)) {
        EXPECT_EQ(fallback.value(), kDebianChromium);
    } else {
        ASSERT_FALSE(fallback);
        EXPECT_NE(fallback.error().find("no browser found"), std::string::npos);
        EXPECT_NE(fallback.error().find("install Chromium"), std::string::npos);
    }
}

TEST_F(BrowserChoiceTest, ANamedBrowserThatCannotRunFailsWithItsNameAndTheRemedy) {
    BrowserEnvironment env;
    env.path = dir_ / "b";
    program("b", "chromium");
    // A missing path, a plain file and a folder must each fail even though PATH holds a runnable
    // chromium, so a bad CEFHX_CHROMIUM never falls back to PATH.
    for (const std::string& named : {dir_ / "missing", program("c", "plain", 0644), dir_.path()}) {
        env.chromium = named;
        const morvick::Expected<std::string> found = findBrowser(env);
        ASSERT_FALSE(found) << named << " was taken";
        EXPECT_NE(found.error().find("CEFHX_CHROMIUM=" + named), std::string::npos)
            << found.error();
        EXPECT_NE(found.error().find("install Chromium"), std::string::npos) << found.error();
    }
}

TEST_F(BrowserChoiceTest, WindowsNeedADisplayUnlessHeadlessIsAskedFor) {
    BrowserEnvironment env;
    const morvick::Expected<bool> none = chooseHeadless(env);
    ASSERT_FALSE(none);
    // rfind from position 0 returns 0 only when the error starts with this text.
    EXPECT_EQ(none.error().rfind("no display: set DISPLAY", 0), 0u) << none.error();

    env.headless = "0";
    // With "0" and no display variables set, this fails just like the empty case.
    EXPECT_FALSE(chooseHeadless(env).ok()) << "0 asks for windows, which need a display";
    env.headless = "1";
    EXPECT_TRUE(chooseHeadless(env).value());

    env.headless.clear();
    env.display = ":5";
    EXPECT_FALSE(chooseHeadless(env).value());
    env.display.clear();
    env.waylandDisplay = "wayland-0";
    EXPECT_FALSE(chooseHeadless(env).value());
    // CEFHX_HEADLESS wins even though WAYLAND_DISPLAY is set.
    env.headless = "1";
    EXPECT_TRUE(chooseHeadless(env).value());
}

}  // namespace
}  // namespace cefhx
