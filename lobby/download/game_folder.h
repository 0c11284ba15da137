#pragma once

#include <string>

#include "platform/shared/held_folder.h"
#include "runtime/io_error.h"

namespace download {

// The folder that holds a game file, held open, and the file's name in it.
struct GameFileFolder {
    morvick::HeldFolder folder;
    std::string name;
};

// Opens `folder` (the staging folder or the installation): a folder inside the installation
// folder `installation` is reached from it without following a link, the installation itself is
// taken as it stands. With Missing::Create the folders that do not exist yet are made. Throws
// rt::IoError naming a link found on the way.
morvick::HeldFolder openBelowInstallation(const std::string& installation,
                                          const std::string& folder,
                                          morvick::HeldFolder::Missing missing);

// Opens the folder of `file` (a game file path, "\"-separated after a leading separator) below
// `base` (the staging folder or the installation) without following a link anywhere below the
// installation folder `installation`: a `base` inside the installation ("app_update") is reached
// without links too, while the installation itself is taken as it stands. With
// Missing::Create the folders that do not exist yet are made. Throws rt::IoError naming a link
// found on the way; nothing is ever written through one.
GameFileFolder openGameFileFolder(const std::string& installation, const std::string& base,
                                  const std::string& file, morvick::HeldFolder::Missing missing);

// The value of a held-folder operation; its failure is thrown as rt::IoError.
template <class T>
T checked(morvick::Expected<T>&& result) {
    if (!result) throw rt::IoError(result.error());
    return std::move(result).value();
}
inline void checked(morvick::Expected<void> result) {
    if (!result) throw rt::IoError(result.error());
}

}  // namespace download
