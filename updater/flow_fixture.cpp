/*
 * Supports end-to-end runs of the real Haldor binary. Installation builds a temporary folder
 * holding a copy of the binary, two small shell scripts that leave marker files, and the INI state
 * file. HaldorRun spawns that copy inside the folder with pipes for standard input and output, and
 * collects its output as lines read against deadlines. UpdateSite publishes version files, file
 * lists and file bodies on a testhttp server below "/update/". The usual order is to fill an
 * UpdateSite, call Installation::SetState, start a HaldorRun, then inspect its lines, the INI file
 * and the markers.
 */
#include "updater/flow_fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "updater/ini_file.h"
#include "updater/local_file.h"

// The process environment, from which HaldorRun copies a few variables into the child's otherwise
// private environment.
extern char** environ;

namespace haldor {
namespace {

// Marks the script executable (0755) so the spawned program can run it; the chmod result is not
// checked.
void WriteExecutable(const TestFolder& dir, const std::string& name, const std::string& text) {
    dir.Write(name, text);
    ::chmod((dir / name).c_str(), 0755);
}

}  // namespace

// Hashes with OpenSSL's one-shot EVP_Digest and MD5, then writes each of the 16 digest bytes as
// two lowercase hex digits (byte 0x0a gives "0a"). The result is the 32-character form that File
// stores in CUpdateFile::md5.
std::string Md5Of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// Binds a TCP socket to loopback with port zero, so the kernel picks a free ephemeral port. It
// reads that choice back with getsockname and closes the socket without ever listening on it.
unsigned short UnusedPort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    // sin_port comes back in network byte order; ntohs turns it into the host value.
    return ntohs(address.sin_port);
}

// Copies the built binary (HALDOR_PATH) to Exe() and writes two scripts. MorvickNew writes its
// working directory into "lobby-started", the marker LobbyStarted polls for. bin/xdg-open writes
// its first argument, with no newline, to its own path plus ".opened", which OpenedPage reads.
Installation::Installation() {
    std::filesystem::copy_file(HALDOR_PATH, Exe());
    WriteExecutable(dir_, "MorvickNew", "#!/bin/sh\npwd > lobby-started\n");
    WriteExecutable(dir_, "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.opened\"\n");
}

// Writes the three sections Haldor reads at start. Servers are numbered from one, so {"a", "b"}
// becomes Temp1=a and Temp2=b, and an empty list writes no Temp key.
void Installation::SetState(const std::string& version, const std::vector<std::string>& servers,
                            const std::string& home) {
    std::string ini = dir_ / "UpdateTemp.ini";
    WriteProfileString(ini, "Version", "CurrentVersion", version);
    for (std::size_t i = 0; i < servers.size(); ++i)
        WriteProfileString(ini, "Temp", fmt::format("Temp{}", i + 1), servers[i]);
    WriteProfileString(ini, "HOME", "URL", home);
}

std::string Installation::Ini(const std::string& section, const std::string& key) const {
    // With the empty default, a missing key reads as "".
    return GetProfileString(dir_ / "UpdateTemp.ini", section, key, "", 256);
}

// Polls for the marker 40 times at 50 ms, about two seconds in all. Callers remove the marker
// between runs so an old one is not counted.
bool Installation::LobbyStarted() const {
    for (int i = 0; i < 40; ++i) {
        if (FileExists(dir_ / "lobby-started")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Polls up to 100 times at 50 ms, about five seconds, then reads the file whether or not it
// appeared.
std::string Installation::OpenedPage() const {
    for (int i = 0; i < 100 && !FileExists(dir_ / "bin/xdg-open.opened"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return dir_.Read("bin/xdg-open.opened");
}

HaldorRun::HaldorRun(const Installation& place, std::optional<std::uint64_t> file_size_limit) {
    int in_pipe[2];
    int out_pipe[2];
    // Both pipes are close-on-exec so the parent's ends never reach the child; dup2 onto
    // descriptors 0 and 1 gives the child copies without that flag.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    // The child starts in the installation folder, so relative names such as "lobby-started" and
    // "UpdateTemp.ini" resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, place.dir().path().c_str());
    // bin comes first on PATH so the script xdg-open is found before any system one. HOME and
    // TMPDIR point into the installation, so temporary folders land where ExpectNoHarm looks for
    // leftovers.
    std::vector<std::string> env_text = {
        "PATH=" + (place.dir() / "bin") + ":/usr/bin:/bin",
        "SystemRoot=" + (place.dir() / "win"),
        "HOME=" + place.dir().path(),
        "TMPDIR=" + place.dir().path(),
    };
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        // These are prefix matches. The last two end in "=", so only those exact variables pass,
        // while any ASAN_, UBSAN_ or TSAN_ setting passes whole.
        if (var.starts_with("ASAN_") || var.starts_with("UBSAN_") || var.starts_with("TSAN_") ||
            var.starts_with("XDG_RUNTIME_DIR=") || var.starts_with("HALDOR_STALL_LIMITS="))
            env_text.push_back(var);
    }
    // These pointers refer into env_text, and argv's into args; both stay alive until posix_spawn
    // has returned.
    std::vector<char*> env;
    for (auto& v : env_text) env.push_back(v.data());
    env.push_back(nullptr);
    std::string exe = place.Exe();
    std::vector<std::string> args = {exe};
    // prlimit sets the limit and becomes Haldor, keeping its process id.
    if (file_size_limit)
        args = {"/usr/bin/prlimit", fmt::format("--fsize={}", *file_size_limit), exe};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, so argv[0] must be a full path: the copied binary or
    // /usr/bin/prlimit.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()) != 0)
        throw std::runtime_error("cannot start " + exe);
    // Closing the parent's copies of the child's ends lets a read on out_ see end of file once the
    // program's side closes; in_ stays open for Send.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
}

HaldorRun::~HaldorRun() {
    // A run that Wait has reaped has pid_ -1 and is not signalled again; otherwise the program is
    // killed and reaped.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

// Returns the next complete line, reading 4096-byte chunks into pending_ as needed, and records
// each returned line in lines_ for Saw and Transcript. At end of file or a read error, out_ is
// closed and a trailing unterminated piece gets a newline. So "ab\ncd" followed by end of file
// yields "ab", then "cd", then nullopt.
std::optional<std::string> HaldorRun::NextLine(std::chrono::steady_clock::time_point deadline) {
    while (true) {
        auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            lines_.push_back(line);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // duration_cast truncates, so less than a millisecond left counts as expired, and poll
        // never gets a zero timeout that would spin.
        if (out_ < 0 || left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll loops back; the remaining time is recomputed, so the
        // deadline still ends the wait.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(out_);
            out_ = -1;
            if (!pending_.empty()) pending_ += '\n';
            continue;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Lines already read, by this or an earlier call, are searched first, so text consumed earlier
// still matches. Each call gets its own one-minute deadline.
bool HaldorRun::WaitForLine(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    if (Saw(text)) return true;
    while (auto line = NextLine(deadline))
        if (line->find(text) != std::string::npos) return true;
    return false;
}

void HaldorRun::Send(const std::string& line) {
    std::string text = line + "\n";
    // A failed write, as after CloseInput, is dropped.
    if (::write(in_, text.data(), text.size()) < 0) return;
}

// Gives the program end of file on its standard input.
void HaldorRun::CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

void HaldorRun::Signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
}

// First drains output until end of file or a minute passes, so every line reaches Transcript. Then
// it polls waitpid 600 times at 100 ms, another minute. A program ended by SIGKILL (9) returns 128
// + 9 = 137, and Signalled() is then true.
int HaldorRun::Wait() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (NextLine(deadline)) {
    }
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Reset so the destructor leaves the reaped id alone; after a timeout the destructor
            // still kills the program.
            pid_ = -1;
            signalled_ = WIFSIGNALED(status);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

bool HaldorRun::Saw(const std::string& text) const {
    // Searches only lines already read; it never reads more output.
    for (const auto& line : lines_)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string HaldorRun::Transcript() const {
    std::string all;
    for (const auto& line : lines_) all += line + "\n";
    return all;
}

std::string UpdateSite::Address() const {
    return fmt::format("127.0.0.1:{}", server_.port());
}

void UpdateSite::VersionFile(const std::string& version, const std::string& max,
                             const std::vector<std::string>& urls) {
    // The version file lists no files, only the version, the maximum version and the server
    // addresses.
    server_.addFile("/update/VerAndUrl.xml", ManifestText({version, max, urls}, {}));
}

// Sets file and product version to "1.0.0.<version>", plus the length and MD5 of bytes;
// std::stoull throws on a version without leading digits. The bytes are served at
// "/update/<version>/[local_path/]name": version "3" with "f.bin" gives "/update/3/f.bin", and
// local_path "sub" gives "/update/3/sub/f.bin".
CUpdateFile UpdateSite::File(const std::string& version, const std::string& name,
                             const std::string& bytes, const std::string& local_path) {
    CUpdateFile f;
    f.file_name = name;
    f.local_path = local_path;
    f.file_version = "1.0.0." + version;
    f.product_version = f.file_version;
    f.length = bytes.size();
    f.md5 = Md5Of(bytes);
    // 2020-01-01 00:00:00 UTC plus a second per version.
    std::uint64_t ticks = 132223104000000000ull + std::stoull(version) * 10000000ull;
    // The 64-bit tick count is stored low 32 bits first, high 32 bits second.
    f.file_time = {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    server_.addFile(
        "/update/" + version + "/" + (local_path.empty() ? "" : local_path + "/") + name, bytes);
    return f;
}

void UpdateSite::FileList(const std::string& version, const std::string& product_version,
                          const std::vector<CUpdateFile>& files) {
    // This file list carries product_version and the files, with no maximum and no addresses.
    server_.addFile("/update/" + version + "/FileConfig.xml",
                    ManifestText({product_version, "", {}}, files));
}

}  // namespace haldor
