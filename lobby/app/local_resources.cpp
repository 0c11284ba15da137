/*
 * Loads the program's local page resources and main movie at start-up, keeps a trust file listing
 * the program folder, and starts a bundled player installer when the installed player is
 * incomplete. loadLocalResources writes its paths into the shared installPaths() record. It reads
 * a ".pak" archive only when the configured resource folder is absent, unscrambling it with
 * xorEveryThirdByte and keying its zip entries by lower-cased name. It reads "lobby.dat" only when
 * LobbyClientMain.swf is absent, passing that file's first 64 bytes through applyPositionKey.
 * setFlashTrust also records the APPDATA and ProgramFiles folders; checkUnityPlayer decides from a
 * registry directory and three files whether registerUnity runs.
 */
#include <algorithm>

#include "lobby/app/config.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/main.h"
#include "lobby/app/position_key.h"
#include "lobby/app/xor_zip_archive.h"
#include "lobby/bindings/cef/cef_app.h"
#include "lobby/bindings/syslite/registry.h"
#include "lobby/bindings/syslite/tools.h"
#include "runtime/env.h"
#include "runtime/file.h"
#include "runtime/file_system.h"
#include "runtime/strings.h"

namespace lobby {
namespace {

// The length of the scrambled head of "lobby.dat".
constexpr size_t kMovieHead = 64;

// Reads the whole file into memory, undoes the scrambling, then parses it as zip entries. The path
// is passed to readZipEntries, and the tests show it appearing in the error thrown for an
// over-large archive. A missing file ends start-up with an exception.
std::map<std::string, rt::Ref<rt::Bytes>> readArchive(const std::string& path) {
    std::vector<uint8_t> bytes = rt::File::getBytes(path);
    xorEveryThirdByte(bytes);
    std::map<std::string, rt::Ref<rt::Bytes>> files;
    for (ZipEntry& entry : readZipEntries(bytes, path)) {
        // operator[] overwrites, so names that differ only in case collapse to one key and the
        // later entry wins: "js/App.js" then "JS/app.JS" leave only "js/app.js" holding the second
        // entry's data.
        files[rt::toLower(entry.fileName)] = rt::make<rt::Bytes>(std::move(entry.data));
    }
    return files;
}

}  // namespace

void Main::loadLocalResources() {
    InstallPaths& paths = installPaths();
    paths.localRes = Config::getConfigValue("localRes").value_or("resource");
    // appPath must already end in a separator, since names are appended to it directly; for
    // example "C:\App\" + "resource" + "/" becomes "C:/App/resource/".
    const std::string folder = rt::replaceAll(paths.appPath + paths.localRes + "/", "\\", "/");
    // When ansi2Unicode gives no result, the unconverted text is kept.
    paths.resourceFolder = cef::CefApp::ansi2Unicode(folder).value_or(folder);
    paths.resourcePath = rt::toLower(paths.resourceFolder);
    // Cleared first so that a later call which finds the folder keeps no archive from an earlier
    // call.
    paths.resourceFilesData.reset();
    // A folder on disk takes precedence over the archive; when neither exists, readArchive throws.
    if (!rt::FileSystem::exists(paths.appPath + paths.localRes)) {
        paths.resourceFilesData = readArchive(paths.appPath + paths.localRes + ".pak");
    }
    // Stays null whenever LobbyClientMain.swf exists beside the program.
    paths.mainSwfData = nullptr;
    if (!rt::FileSystem::exists(paths.appPath + "LobbyClientMain.swf")) {
        std::vector<uint8_t> movie = rt::File::getBytes(paths.appPath + "lobby.dat");
        // Pads a short file with zeros so the 64-byte span stays in range; a 3-byte file becomes
        // 64 bytes with bytes 3 to 63 at 0 before the key is applied.
        if (movie.size() < kMovieHead) movie.resize(kMovieHead, 0);
        applyPositionKey(std::span<uint8_t>(movie.data(), kMovieHead));
        paths.mainSwfData = rt::make<rt::Bytes>(std::move(movie));
    }
}

void Main::setFlashTrust() {
    InstallPaths& paths = installPaths();
    const std::string root = rt::env("SystemRoot").value_or("");
    const std::string macromed = root + "\\System32\\Macromed";
    const std::string trust = macromed + "\\Flash\\FlashPlayerTrust";
    // Each level is created parent first, and levels that already exist are skipped.
    if (!rt::FileSystem::exists(trust)) {
        for (const std::string& folder : {macromed, macromed + "\\Flash", trust}) {
            if (!rt::FileSystem::exists(folder)) rt::FileSystem::createDirectory(folder);
        }
    }
    const std::string file = trust + "\\Velmoor.cfg";
    if (rt::FileSystem::exists(file)) {
        const std::string text = rt::File::getContent(file);
        // This is a substring test, so repeated calls with the same appPath add nothing; a
        // different path is appended on a new line.
        if (text.find(paths.appPath) == std::string::npos) {
            rt::File::saveContent(file, text + "\n" + paths.appPath);
        }
    } else {
        rt::File::saveContent(file, paths.appPath);
    }
    paths.appDataPath = rt::env("APPDATA").value_or("");
    paths.programFiles = rt::env("ProgramFiles").value_or("");
}

void Main::checkUnityPlayer(Main& main) {
    const std::optional<std::string> dir = syslite::Registry::getValue(
        syslite::Registry::HKEY_CURRENT_USER, "Software\\Unity\\WebPlayer", "Directory");
    // The player counts as installed only when the registry value exists and all three files are
    // under it; one missing file is enough to run the installer.
    const bool installed =
        dir && std::ranges::all_of(
                   std::initializer_list<const char*>{"\\loader\\npUnity3D32.dll",
                                                      "\\UnityWebPlayerUpdate.exe",
                                                      "\\UnityBugReporter.exe"},
                   [&dir](const char* file) { return rt::FileSystem::exists(*dir + file); });
    if (!installed) main.registerUnity();
}

void Main::registerUnity() {
    syslite::win::Tools::createProcess(installPaths().appPath + "UnityWebPlayer.exe", "/S", "",
                                       true, false);
}

}  // namespace lobby
