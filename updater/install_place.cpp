/*
 * Works out where the running updater lives and finishes a self-update left pending by an earlier
 * run. InstallPlace::At splits the executable path into folder and name and lists the search
 * folders. CompletePendingSelfUpdate removes a leftover .old file and, when the state file names a
 * version whose downloaded executable is present, calls ReplaceOwnExecutable, which hard-links the
 * current executable to .old and moves the download over it inside the held folder.
 */
#include "updater/install_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "updater/atomic_file.h"
#include "updater/ini_file.h"
#include "updater/local_file.h"
#include "updater/version_number.h"

namespace haldor {
namespace {

std::string WindowsFolder() {
    // SystemRoot wins, then XDG_DATA_HOME, then HOME; with HOME unset the path starts at
    // "/.local".
    if (const char* root = std::getenv("SystemRoot"); root && *root) return DiskPath(root);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/morvick/SystemRoot";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/morvick/SystemRoot";
}

}  // namespace

InstallPlace InstallPlace::At(const std::string& executable) {
    InstallPlace place;
    place.executable = executable;
    auto slash = executable.rfind('/');
    // "/opt/h/Haldor" gives folder "/opt/h" and name "Haldor"; a bare name gives folder ".".
    place.folder = slash == std::string::npos ? "." : executable.substr(0, slash);
    place.name = slash == std::string::npos ? executable : executable.substr(slash + 1);
    std::string windows = WindowsFolder();
    place.folders = {place.folder, windows, windows + "/System32"};
    return place;
}

InstallPlace InstallPlace::OfThisProcess() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the name "Haldor" in the current folder is used.
    return At(error ? "Haldor" : exe.string());
}

bool ReplaceOwnExecutable(const InstallPlace& place, const std::string& download) {
    auto folder = morvick::HeldFolder::open(place.folder);
    if (!folder) return false;
    std::string old = place.name + ".old";
    (void)folder->remove(old);
    TakePermissions(*folder, download, place.name);
    // Linking first keeps the old executable reachable as .old; if linking fails, nothing is
    // replaced.
    if (::linkat(folder->fd(), place.name.c_str(), folder->fd(), old.c_str(), 0) != 0) return false;
    return ReplaceFileAtomically(*folder, download, place.name);
}

void CompletePendingSelfUpdate(const InstallPlace& place) {
    std::string old = place.executable + ".old";
    ::unlink(old.c_str());
    std::string version = GetProfileString(place.StateFile(), "Version", "CurrentVersion", "", 200);
    std::string download = place.name + ".update." + CanonicalVersion(version);
    std::string path = place.folder + "/" + download;
    // An empty version skips the replacement, and a failed one is only reported on stderr.
    if (!version.empty() && FileExists(path) && !ReplaceOwnExecutable(place, download))
        std::fprintf(stderr, "Haldor: could not move %s over %s\n", path.c_str(),
                     place.executable.c_str());
    std::string update2 = place.folder + "/Update2.exe";
    // Any existing Update21.exe is removed first, then Update2.exe takes its name; errors from
    // both steps are ignored.
    if (FileExists(update2)) {
        std::string update21 = place.folder + "/Update21.exe";
        ::unlink(update21.c_str());
        std::rename(update2.c_str(), update21.c_str());
    }
}

}  // namespace haldor
