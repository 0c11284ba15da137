#include "lobby/app/leftover_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/shared/held_folder.h"
#include "runtime/part_file_name.h"
#include "runtime/trace.h"

namespace lobby {
namespace {

// Deeper folders are not searched: an installation is a few levels deep, and each level holds a
// descriptor while the walk is below it.
constexpr int kMaxDepth = 32;

// The file name of a process's program; empty, with `error` set, when it cannot be read.
std::string programName(const std::string& procExe, int& error) {
    char target[4096];
    const ssize_t n = ::readlink(procExe.c_str(), target, sizeof target);
    if (n < 0) {
        error = errno;
        return {};
    }
    std::string_view path(target, static_cast<size_t>(n));
    // The program file may have been replaced since it started.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    return std::string(path.substr(path.rfind('/') + 1));
}

class Sweep {
public:
    void folder(const morvick::HeldFolder& held, int depth) {
        DIR* listing = ::fdopendir(::fcntl(held.fd(), F_DUPFD_CLOEXEC, 0));
        if (listing == nullptr) {
            RT_TRACE("could not list " + held.path() + " for leftovers: " + std::strerror(errno));
            return;
        }
        std::vector<std::string> folders;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(held.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            }
            if (type == DT_DIR) {
                folders.push_back(name);
            } else if (type == DT_REG && isLeftover(name)) {
                if (morvick::Expected<void> removed = held.remove(name); !removed) {
                    RT_TRACE(removed.error());
                }
            }
        }
        ::closedir(listing);
        if (depth >= kMaxDepth) return;
        for (const std::string& name : folders) {
            // Opened without following a link, so a folder swapped for one meanwhile is skipped.
            if (auto below = held.folder(name)) this->folder(*below, depth + 1);
        }
    }

private:
    bool isLeftover(const std::string& name) {
        const std::optional<rt::PartFileName> part = rt::parsePartFileName(name);
        if (!part) return false;
        auto known = copies_.find(part->pid);
        if (known == copies_.end())
            known = copies_.emplace(part->pid, isRunningCopy(part->pid)).first;
        return !known->second;
    }

    std::map<pid_t, bool> copies_;
};

}  // namespace

bool isRunningCopy(pid_t pid) {
    // This process has just started: what carries its pid was left by an earlier holder of it.
    if (pid == ::getpid()) return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    int error = 0;
    const std::string theirs = programName("/proc/" + std::to_string(pid) + "/exe", error);
    // Gone meanwhile, or a zombie, writes nothing more; a process not ours to look at is kept.
    if (theirs.empty()) return error != ENOENT;
    return theirs == programName("/proc/self/exe", error);
}

void removeLeftoverFiles(const std::string& installation) {
    morvick::Expected<morvick::HeldFolder> top = morvick::HeldFolder::open(installation);
    if (!top) {
        RT_TRACE(top.error());
        return;
    }
    Sweep().folder(*top, 0);
}

}  // namespace lobby
