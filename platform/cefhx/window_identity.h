// What taskbars and window managers read of the program's X windows: every window carries the
// program's class (WM_CLASS "MorvickNew", so a desktop entry's StartupWMClass names it and the
// windows are grouped as the program's, not Chromium's) and, when one is known, the program's
// icon (_NET_WM_ICON). The host's boxes and menus are dialog and popup-menu windows
// (_NET_WM_WINDOW_TYPE) of the program window they belong to (WM_TRANSIENT_FOR) with no entry
// of their own in taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cefhx/x11_desktop.h"

namespace cefhx {

enum class WindowRole { Program, Box, Menu };

// The class of every window of the program, and Chromium's --class.
inline constexpr const char* kProgramClass = "MorvickNew";

// An icon for _NET_WM_ICON: width, height, then the pixels row by row, each 0xAARRGGBB.
using WindowIcon = std::vector<uint32_t>;

// Sets it all on the window, as the window manager reads it when the window is mapped. On a
// window that is mapped already the window manager is also asked for the taskbar states
// (_NET_WM_STATE messages), which it keeps to itself on mapped windows.
void setWindowIdentity(X11Desktop& desktop, XWindowId w, WindowRole role, XWindowId belongsTo,
                       const WindowIcon& icon);

}  // namespace cefhx
