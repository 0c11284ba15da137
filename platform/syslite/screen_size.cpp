/*
 * Finds the screen size in the program's pixels, trying sources in a fixed order: a "screen"
 * setting from Answers, then the X display scaled down by the device scale read from its resource
 * database, then the first connected kernel display output's first mode, and finally a 1920×1080
 * default. Each source that yields a size puts its own name in source, so callers can tell where
 * the size came from. parseScreenSize reads both the setting and the kernel's mode lines, and a
 * source that finds no usable size lets the next one try.
 */
#include "platform/syslite/screen_size.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shared/device_scale.h"
#include "platform/syslite/settings.h"

namespace syslite {
namespace {

// The X display's size in the program's pixels (the display's over Chromium's device scale, which
// Xft.dpi sets), through the X library when it is installed; the library is opened at run time
// so that the stand-in does not need it to build or start.
std::optional<ScreenSize> fromXDisplay() {
    // With no DISPLAY there is no X server to ask, so the library is not even loaded.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return std::nullopt;
    // RTLD_LOCAL keeps the library's symbols out of the program's global namespace, and RTLD_LAZY
    // binds them only when called.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr) return std::nullopt;
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    using Default = int (*)(void*);
    using Measure = int (*)(void*, int);
    auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay"));
    auto screen = reinterpret_cast<Default>(dlsym(x11, "XDefaultScreen"));
    auto width = reinterpret_cast<Measure>(dlsym(x11, "XDisplayWidth"));
    auto height = reinterpret_cast<Measure>(dlsym(x11, "XDisplayHeight"));
    using Resources = char* (*)(void*);
    auto resources = reinterpret_cast<Resources>(dlsym(x11, "XResourceManagerString"));
    std::optional<ScreenSize> size;
    // All six symbols are needed; if any is missing, size stays empty, but the library is still
    // closed below.
    if (open && close && screen && width && height && resources) {
        // A null name makes the X library take the display from DISPLAY, the same value checked
        // above.
        if (void* dpy = open(nullptr)) {
            const int s = screen(dpy);
            const char* database = resources(dpy);
            // The resource string may be null when no database is set, so empty text is passed
            // instead.
            const double scale = platform::deviceScaleFromResources(database ? database : "");
            // With a device scale of 2, a 3840×2160 display gives 1920×1080; lround rounds to the
            // nearest pixel.
            ScreenSize found{static_cast<int>(std::lround(width(dpy, s) / scale)),
                             static_cast<int>(std::lround(height(dpy, s) / scale)),
                             std::string("X display ") + display};
            close(dpy);
            // The display is closed before the check, so a size that rounds to zero or below is
            // dropped without leaking it.
            if (found.width > 0 && found.height > 0) size = found;
        }
    }
    // Reached on every path after a successful dlopen, whether or not a size was found.
    dlclose(x11);
    return size;
}

std::optional<ScreenSize> fromKernel() {
    std::error_code ec;
    // The error_code form makes a missing /sys/class/drm return nothing instead of throwing.
    std::filesystem::directory_iterator it("/sys/class/drm", ec);
    if (ec) return std::nullopt;
    // The first connected output with a readable mode wins, in whatever order the directory lists
    // its entries.
    for (const auto& entry : it) {
        std::ifstream status(entry.path() / "status");
        std::string state;
        // A missing or unreadable status file fails the read and skips the output just like a
        // disconnected one.
        if (!(status >> state) || state != "connected") continue;
        std::ifstream modes(entry.path() / "modes");
        std::string first;
        // Only the first line is tried; a line such as "1920x1080i" has a non-digit, so
        // parseScreenSize rejects it and the next output is tried.
        if (!std::getline(modes, first)) continue;
        if (auto size = parseScreenSize(first)) {
            // Replaces the "setting" source that parseScreenSize always gives.
            size->source = "display output " + entry.path().filename().string();
            return size;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ScreenSize> parseScreenSize(const std::string& text) {
    // The first 'x' splits the text, so "1920x1080x2" leaves "1080x2" as the height and fails the
    // digit check.
    size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    std::string w = text.substr(0, x);
    std::string h = text.substr(x + 1);
    // At most six digits each keeps stoi within int range (999999 at most).
    if (w.empty() || h.empty() || w.size() > 6 || h.size() > 6) return std::nullopt;
    // Digits only, so signs and spaces are refused and stoi below cannot throw.
    for (char c : w + h) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    ScreenSize size{std::stoi(w), std::stoi(h), "setting"};
    // "0x768" passes the digit check but is refused here.
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    return size;
}

ScreenSize screenSize() {
    if (std::optional<std::string> setting = Answers::instance().next("screen")) {
        // A setting that does not parse falls through to the X display rather than failing.
        if (auto size = parseScreenSize(*setting)) return *size;
    }
    if (auto size = fromXDisplay()) return *size;
    if (auto size = fromKernel()) return *size;
    return ScreenSize{1920, 1080, "default"};
}

}  // namespace syslite
