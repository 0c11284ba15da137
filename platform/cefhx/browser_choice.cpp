/*
 * Chooses the browser binary and the display mode from a BrowserEnvironment snapshot. findBrowser
 * tries CEFHX_CHROMIUM first, then three names across absolute PATH folders, then Debian's fixed
 * path. chooseHeadless reads CEFHX_HEADLESS and the display variables. Each failure returns one
 * line ending in kRemedy.
 */
#include "platform/cefhx/browser_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace cefhx {
namespace {

// Appended to both findBrowser failures, so the user always learns how to get a browser.
constexpr const char* kRemedy =
    "install Chromium (Debian: apt install chromium) or set CEFHX_CHROMIUM "
    "to the browser's binary";

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// An executable regular file (a link to one counts).
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a binary passes while a folder or a dangling link fails.
    // access then checks execute permission.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first folder of PATH holding an executable `name`; empty when none does. Empty and relative
// entries are skipped: the browser is never taken from the working folder.
std::string onPath(std::string_view path, const std::string& name) {
    while (!path.empty()) {
        const size_t colon = path.find(':');
        const std::string_view folder = path.substr(0, colon);
        // With no colon left, the rest becomes empty and the loop ends. For example,
        // "relative:/a::/b" yields "relative", "/a", "" and "/b" in turn.
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate = std::string(folder) + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace

BrowserEnvironment BrowserEnvironment::current() {
    return {envText("CEFHX_CHROMIUM"), envText("PATH"), envText("CEFHX_HEADLESS"),
            envText("DISPLAY"), envText("WAYLAND_DISPLAY")};
}

morvick::Expected<std::string> findBrowser(const BrowserEnvironment& env) {
    if (!env.chromium.empty()) {
        if (isExecutableFile(env.chromium)) return env.chromium;
        // A path that exists but fails the check (a folder or a plain file) is told apart from an
        // absent one, which gets the system's no-such-file text.
        const std::string why = access(env.chromium.c_str(), F_OK) == 0 ? "not an executable file"
                                                                        : std::strerror(ENOENT);
        return morvick::fail("cannot run the browser CEFHX_CHROMIUM=" + env.chromium + " (" + why +
                             "): " + kRemedy);
    }
    // Names form the outer loop: chromium in any PATH folder beats chromium-browser or
    // google-chrome in an earlier folder.
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        if (std::string found = onPath(env.path, name); !found.empty()) return found;
    }
    if (isExecutableFile(kDebianChromium)) return std::string(kDebianChromium);
    return morvick::fail(
        std::string("no browser found (chromium, chromium-browser or google-chrome "
                    "on PATH, or ") +
        kDebianChromium + "): " + kRemedy);
}

morvick::Expected<bool> chooseHeadless(const BrowserEnvironment& env) {
    // Only an empty value or exactly "0" asks for windows, so "false" or "no" still means
    // headless.
    if (!env.headless.empty() && env.headless != "0") return true;
    if (env.display.empty() && env.waylandDisplay.empty()) {
        return morvick::fail(
            "no display: set DISPLAY to the X display the windows go on (or CEFHX_HEADLESS=1 to "
            "run "
            "without windows)");
    }
    return false;
}

}  // namespace cefhx
