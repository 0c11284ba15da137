// What taskbars and window managers read of the program's X windows: every window carries the
// program's class (WM_CLASS "MorvickNew", so a desktop entry's StartupWMClass names it and the
// windows are grouped as the program's, not Chromium's). The host's boxes and menus are dialog
// and popup-menu windows (_NET_WM_WINDOW_TYPE) of the program window they belong to
// (WM_TRANSIENT_FOR) with no entry of their own in taskbars and pagers
// (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER). Every window shows the program's icon
// (_NET_WM_ICON, program_icon.h) where it has one.
#pragma once

#include <vector>

#include "platform/cefhx/x11_desktop.h"

namespace cefhx {

enum class WindowRole { Program, Box, Menu };

// The class of every window of the program, and Chromium's --class.
inline constexpr const char* kProgramClass = "MorvickNew";

// Sets it all on the window, as the window manager reads it when the window is mapped. On a
// window that is mapped already the window manager is also asked for the taskbar states
// (_NET_WM_STATE messages), which it keeps to itself on mapped windows. An empty icon leaves the
// window's own.
void setWindowIdentity(X11Desktop& desktop, XWindowId w, WindowRole role, XWindowId belongsTo,
                       const std::vector<unsigned long>& icon);

}  // namespace cefhx
