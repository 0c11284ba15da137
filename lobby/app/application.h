#pragma once

#include "lobby/app/app_windows.h"
#include "lobby/app/config_values.h"
#include "lobby/app/download_settings.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/screen_metrics.h"
#include "lobby/app/version_check.h"

namespace lobby {

// The lobby application's state, in its parts. There is one, made on first use and kept for the
// program's life; each part's header names an accessor for it (installPaths(), screenMetrics(),
// appWindows(), versionCheck(), downloadSettings(), configValues()), and the statics of Main,
// Config, BaseWindow and LobbyWindow are views onto it, in C++ and by name.
class Application {
public:
    InstallPaths paths;
    ScreenMetrics screen;
    AppWindows windows;
    VersionCheck versionCheck;
    DownloadSettings downloads;
    ConfigValues config;

    static Application& instance();
};

}  // namespace lobby
