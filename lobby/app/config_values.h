#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace lobby {

// The values of every setting as the program holds them: read from the installation's files at
// start-up, set by the lobby page at run time. Config's statics and BaseWindow's site address are
// views onto them. UI thread only, except the installed games (see installedGamesMutex).
class ConfigValues {
public:
    // "Client.ini": element name to text.
    std::map<std::string, std::string> configs;
    // "UserSet.ini": element name to text.
    std::map<std::string, std::string> userSets;
    // What the lobby page set at run time (an anonymous record), read by field name.
    rt::Value remoteConfigs;
    // Installed games in list order. Appended to on the UI thread under installedGamesMutex;
    // other threads read it through Config::installedGames().
    std::vector<std::string> userInstallGames;
    std::mutex installedGamesMutex;
    // Site domain from "_ins.log"; absent when there is none or the configuration refuses it.
    std::optional<std::string> domain;
    std::string userSetTemplate =
        "<data><ver>#VER#</ver><hotkey>#HOTKEY#</hotkey><username>#USERNAME#</username>"
        "<password>#PASSWORD#</password><games>#GAMES#</games></data>";
    // The cached machine code; absent until first asked for.
    std::optional<std::string> machineCodeStr;
    // The site address the windows use, read from the configuration on first need; cleared when
    // the page sets the "site" value, so the next use reads the new one.
    std::optional<std::string> siteUrl;
};

// The setting values of the running application.
ConfigValues& configValues();

}  // namespace lobby
