/*
 * Builds and removes a throwaway program folder for end-to-end runs. The NoProgram constructor
 * makes a unique root under the temporary folder with mkdtemp, then the empty program folder and
 * the home, appdata, system, programs, syslite and bin folders beside it. The BuildPaths
 * constructor runs that first, then fills the program folder from the build, the chosen host
 * library and the sample installation, in that order. writeFile and readFile resolve names against
 * the root, writeConfiguration uses writeFile to replace the sample's two settings files, and the
 * destructor deletes the whole root.
 */
#include "lobby/e2e/test_install.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The build's files a run needs: the program and every shared library beside it. The browser
// host of the build is left out; the test host takes its name.
bool belongsToProgram(const fs::directory_entry& e) {
    std::string name = e.path().filename().string();
    if (name == "MorvickNew") return true;
    // Rejected before the generic library test, which this name would pass, so that the only
    // libcefhx.so in the copy is the host library the constructor copies in itself.
    if (name == "libcefhx.so") return false;
    // The name only has to contain ".so" somewhere, so versioned names such as libfoo.so.1 are
    // taken too.
    return name.starts_with("lib") && name.find(".so") != std::string::npos;
}

}  // namespace

BuildPaths buildPaths() {
    return {MORVICK_BIN_DIR, TESTHOST_LIBRARY, MORVICK_INSTALL_SAMPLE};
}

BuildPaths realBrowserHostPaths() {
    BuildPaths paths = buildPaths();
    // Only the host changes; binDir and installDir stay the configured ones.
    paths.testHost = paths.binDir + "/libcefhx.so";
    return paths;
}

TestInstall::TestInstall(NoProgram) {
    std::string pattern = (fs::temp_directory_path() / "morvick-e2e-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside the buffer, so afterwards pattern names the
    // folder it created.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    root_ = pattern;
    fs::create_directories(programFolder());
    for (const char* folder : {"home", "appdata", "system", "programs", "syslite", "bin"}) {
        fs::create_directories(path(folder));
    }
}

TestInstall::TestInstall(const BuildPaths& paths) : TestInstall(NoProgram{}) {
    fs::path program = programFolder();
    for (const auto& e : fs::directory_iterator(paths.binDir)) {
        if (!belongsToProgram(e)) continue;
        // Symbolic links among the libraries are copied as links, not as the files they point to.
        fs::copy(e.path(), program / e.path().filename(), fs::copy_options::copy_symlinks);
    }
    fs::copy_file(paths.testHost, program / "libcefhx.so");
    // The sample installation is copied last, and overwrite_existing lets its files replace
    // same-named files already copied from the build.
    fs::copy(paths.installDir, program,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TestInstall::~TestInstall() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ignored);
}

void TestInstall::writeFile(const std::string& relative, const std::string& text) const {
    fs::path p = path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is checked only after writing, so a failed open and a failed write both end here.
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TestInstall::readFile(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeConfiguration(const TestInstall& install, const LoopbackConfig& c) {
    auto element = [](const std::string& name, const std::string& text) {
        return "<" + name + ">" + text + "</" + name + ">";
    };
    // ver_url and download_url are always port 9 on loopback here; they do not come from the
    // configuration.
    install.writeFile("program/Client.ini",
                      "<data>" + element("product", c.product) +
                          element("ver_url", "http://127.0.0.1:9/version/") +
                          element("localRes", "resource") + element("site", c.site) +
                          element("config", c.config) + element("geteway_url", c.gateway) +
                          element("media_url", c.media) + element("debug", c.debug) +
                          element("games", c.games) +
                          element("download_url", "http://127.0.0.1:9/download/") + "</data>");
    install.writeFile("program/UserSet.ini",
                      "<data><ver>1.0.7</ver><hotkey>Z,90,0</hotkey><username></username>"
                      "<password></password><games></games></data>");
}

}  // namespace e2e
