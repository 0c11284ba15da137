// The program's icon on its windows: the icon file the installation keeps for it ("Lobby.ico" in
// the working folder, which is the installation, as the tray's icon is), in the form of
// _NET_WM_ICON, so that taskbars and window switchers show it and not Chromium's.
#pragma once

#include <string>
#include <vector>

#include "platform/shared/icon_file.h"

namespace cefhx {

inline constexpr const char* kProgramIconFile = "Lobby.ico";

// _NET_WM_ICON's value for the images, as Xlib takes 32-bit cardinals: for each image its width,
// its height and its pixels (0xAARRGGBB) row by row from the top.
std::vector<unsigned long> netWmIcon(const std::vector<platform::IconImage>& images);

// The value for every image of the icon file in folder; empty, with a line on standard error
// saying why, when the file is missing or holds no image that can be read.
std::vector<unsigned long> loadProgramIcon(const std::string& folder);

}  // namespace cefhx
