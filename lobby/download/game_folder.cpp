/*
 * Opens folders below an installation without following links there. openBelow splits the wanted
 * folder into the installation root and a relative rest, opens the root held, and walks the rest
 * from it. Both public functions go through openBelow; openGameFileFolder also returns the file's
 * name.
 */
#include "lobby/download/game_folder.h"

#include "runtime/file_system.h"

namespace download {
namespace {

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `below` of `folder`, reached without links from the installation (see the header).
morvick::HeldFolder openBelow(const std::string& installation, const std::string& folder,
                              std::string_view below, morvick::HeldFolder::Missing missing) {
    const std::string top = withoutTrailingSeparators(rt::FileSystem::diskPath(installation));
    const std::string from = withoutTrailingSeparators(rt::FileSystem::diskPath(folder));
    std::string root = from;
    std::string path;
    // Example: installation "/g/" and folder "/g/app_update" with below "fish" give root "/g" and
    // path "app_update/fish". The added "/" keeps "/g2" from matching "/g". A folder outside the
    // installation, or the installation itself, is opened as it stands.
    if (!top.empty() && from.starts_with(top + "/")) {
        root = top;
        path = from.substr(top.size() + 1);
    }
    path += "/" + std::string(below);
    morvick::HeldFolder held = checked(morvick::HeldFolder::open(root));
    return checked(held.folder(path, missing));
}

}  // namespace

morvick::HeldFolder openBelowInstallation(const std::string& installation,
                                          const std::string& folder,
                                          morvick::HeldFolder::Missing missing) {
    // An empty `below` leaves just the folder itself to be reached from the root.
    return openBelow(installation, folder, "", missing);
}

GameFileFolder openGameFileFolder(const std::string& installation, const std::string& base,
                                  const std::string& file, morvick::HeldFolder::Missing missing) {
    const std::string disk = rt::FileSystem::diskPath(file);
    // The file's folder part is walked below `base`; its last part becomes the name.
    const morvick::FolderAndName parts = morvick::splitFolderAndName(disk);
    return {openBelow(installation, base, parts.folder, missing), std::string(parts.name)};
}

}  // namespace download
