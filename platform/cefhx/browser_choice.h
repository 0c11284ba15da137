// Which browser the host starts, and whether on a display or headless, from the environment.
// Each choice that cannot be made fails with one line naming the cause and the remedy.
#pragma once

#include <string>

#include "platform/shared/expected.h"

namespace cefhx {

// The environment the choices read, taken apart so that tests can give their own.
struct BrowserEnvironment {
    std::string chromium;        // CEFHX_CHROMIUM
    std::string path;            // PATH
    std::string headless;        // CEFHX_HEADLESS
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY

    static BrowserEnvironment current();
};

// Debian's browser binary, tried after PATH.
inline constexpr const char* kDebianChromium = "/usr/lib/chromium/chromium";

// CEFHX_CHROMIUM when set (it must name an executable file), else the first of chromium,
// chromium-browser and google-chrome found executable on PATH, else Debian's binary.
morvick::Expected<std::string> findBrowser(const BrowserEnvironment& env);

// True for headless: CEFHX_HEADLESS set to anything but "0". Otherwise the windows need a
// display (DISPLAY, or WAYLAND_DISPLAY), and its absence fails: "no display: set DISPLAY".
morvick::Expected<bool> chooseHeadless(const BrowserEnvironment& env);

}  // namespace cefhx
