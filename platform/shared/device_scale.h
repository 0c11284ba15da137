// The device scale Chromium draws at on an X display: the font resolution Xft.dpi of the
// display's resource database (RESOURCE_MANAGER on the root window) over 96. The browser host
// and syslite both turn the display's pixels into the program's device-independent pixels by it.
#pragma once

#include <string_view>

namespace platform {

// The scale of a resource database text ("Xft.dpi:\t192\n" gives 2); 1 when it names no
// resolution, or one that is not a number from 24 to 960 dots per inch.
double deviceScaleFromResources(std::string_view resources);

}  // namespace platform
