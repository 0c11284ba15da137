/*
 * Holds a folder by its descriptor and reaches folders and files below it without following
 * symbolic links. folder first tries one openat2 call beneath the held descriptor. When that fails
 * or is skipped, walk opens each part from the one above with O_NOFOLLOW, creates missing parts
 * when asked, and hands a failing part to refusal so the message names it. The file operations
 * accept only plain names and act through the *at calls on the held descriptor. The process-wide
 * tryOpenat2 flag is cleared once the kernel answers ENOSYS.
 */
#include "platform/shared/held_folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace morvick {
namespace {

// Shared by every HeldFolder in the process. Relaxed ordering is enough because no other memory
// depends on its value.
std::atomic<bool> tryOpenat2{true};

// These flags make openat fail on a link or on anything that is not a folder. refusal then looks
// at what is actually there.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string errorText(int error) {
    return std::strerror(error);
}

// The parts of a relative path, without empty and "." parts; false when one is "..".
bool partsOf(std::string_view path, std::vector<std::string>& parts) {
    // Example: "game//./data/" gives {"game", "data"}.
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        parts.emplace_back(part);
    }
    return true;
}

// A name must be a single entry of this folder. A slash would reach into another folder, "." and
// ".." name this folder or its parent, and a NUL would cut the name short at c_str.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string joined(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    // Example: {"game", "data", "x"} with count 2 gives "game/data"; count 0 gives "".
    for (size_t i = 0; i < count; ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

// openat2 resolving `below` beneath `root` with no link on the way; -1 with errno set on failure.
int openBeneath(int root, const std::string& below) {
    // Zero-initialised because openat2 rejects a nonzero mode when nothing is created.
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // RESOLVE_BENEATH refuses any resolution that leaves root, including absolute paths.
    // RESOLVE_NO_SYMLINKS fails on a link at any part.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, root, below.c_str(), &how, sizeof how));
}

}  // namespace

Expected<HeldFolder> HeldFolder::open(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return fail("Could not open the folder " + path + ": " + errorText(errno));
    return HeldFolder(std::move(fd), path);
}

Expected<HeldFolder> HeldFolder::folder(std::string_view below, Missing missing) const {
    std::vector<std::string> parts;
    if (!partsOf(below, parts)) {
        return fail("Could not open the folder " + pathOf(below) + ": it climbs out with \"..\"");
    }
    // This is the cleaned path, so walk sees the same parts again. It is empty when below names
    // this folder itself.
    const std::string relative = joined(parts, parts.size());
    // An empty path goes straight to the walk, which then returns a duplicate of this descriptor.
    if (!relative.empty() && tryOpenat2.load(std::memory_order_relaxed)) {
        UniqueFd fd(openBeneath(fd_.get(), relative));
        if (fd) return HeldFolder(std::move(fd), pathOf(relative));
        // Any refusal is found again by the walk, which names the part at fault (and makes
        // missing folders when asked to).
        if (errno == ENOSYS) tryOpenat2.store(false, std::memory_order_relaxed);
    }
    // Missing folders are only made here, because the openat2 call has no create step.
    return walk(relative, missing);
}

Expected<HeldFolder> HeldFolder::walk(std::string_view below, Missing missing) const {
    std::vector<std::string> parts;
    partsOf(below, parts);
    // The duplicate lets the loop replace current freely, while this folder keeps fd_. The result
    // owns its own descriptor.
    UniqueFd current(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (!current) return fail("Could not open the folder " + path_ + ": " + errorText(errno));
    for (size_t i = 0; i < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        UniqueFd next(::openat(current.get(), name, kFolderFlags));
        // Only a missing entry is created. A link or a file at the name falls through to refusal.
        if (!next && errno == ENOENT && missing == Missing::Create) {
            // EEXIST, when the name appeared between the two calls, is let through: the reopen
            // below still applies O_NOFOLLOW and O_DIRECTORY.
            if (::mkdirat(current.get(), name, 0755) != 0 && errno != EEXIST) {
                return fail("Could not create the folder " + pathOf(joined(parts, i + 1)) + ": " +
                            errorText(errno));
            }
            next = UniqueFd(::openat(current.get(), name, kFolderFlags));
        }
        if (!next) {
            // errno is saved before the strings and the HeldFolder are built, since that work may
            // change it.
            const int error = errno;
            // The parent is wrapped so refusal can stat the failing part relative to it. For
            // "game/data/deeper" failing at "data", the message names root/game/data.
            HeldFolder at(std::move(current), pathOf(joined(parts, i)));
            return at.refusal(pathOf(below), name, error);
        }
        current = std::move(next);
    }
    return HeldFolder(std::move(current), pathOf(below));
}

Failure HeldFolder::refusal(std::string_view wanted, std::string_view name, int error) const {
    const std::string head = "Could not open the folder " + std::string(wanted) + ": ";
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW stats the link itself, so a link is reported as a link and not as its
    // target. If the stat fails, the saved errno text is used instead.
    if (::fstatat(fd_.get(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            return fail(head + pathOf(name) + " is a symbolic link, which is never followed");
        }
        if (!S_ISDIR(st.st_mode)) return fail(head + pathOf(name) + " is not a folder");
    }
    return fail(head + pathOf(name) + ": " + errorText(error));
}

Expected<UniqueFd> HeldFolder::createFile(std::string_view name, unsigned mode) const {
    if (!isPlainName(name)) return fail("Could not create " + pathOf(name) + ": not a file name");
    // O_EXCL with O_CREAT fails on anything already at the name, a dangling link included, so no
    // existing file is ever opened here.
    UniqueFd fd(::openat(fd_.get(), std::string(name).c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) return fail("Could not create " + pathOf(name) + ": " + errorText(errno));
    return fd;
}

Expected<UniqueFd> HeldFolder::openFile(std::string_view name) const {
    if (!isPlainName(name)) return fail("Could not open " + pathOf(name) + ": not a file name");
    UniqueFd fd(::openat(fd_.get(), std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        // ELOOP is what O_NOFOLLOW yields for a link at the final name.
        if (errno == ELOOP) {
            return fail("Could not open " + pathOf(name) +
                        ": it is a symbolic link, which is never followed");
        }
        return fail("Could not open " + pathOf(name) + ": " + errorText(errno));
    }
    return fd;
}

Expected<void> HeldFolder::rename(std::string_view name, const HeldFolder& target,
                                  std::string_view to) const {
    if (!isPlainName(name) || !isPlainName(to)) {
        return fail("Could not rename " + pathOf(name) + " to " + target.pathOf(to) +
                    ": not a file name");
    }
    // renameat replaces the directory entry at `to` itself, not the file a link there points to.
    if (::renameat(fd_.get(), std::string(name).c_str(), target.fd(), std::string(to).c_str()) !=
        0) {
        return fail("Could not rename " + pathOf(name) + " to " + target.pathOf(to) + ": " +
                    errorText(errno));
    }
    return {};
}

Expected<void> HeldFolder::remove(std::string_view name) const {
    if (!isPlainName(name)) return fail("Could not remove " + pathOf(name) + ": not a file name");
    // Flag 0 removes no folders. ENOENT counts as success, so removing twice also succeeds.
    if (::unlinkat(fd_.get(), std::string(name).c_str(), 0) != 0 && errno != ENOENT) {
        return fail("Could not remove " + pathOf(name) + ": " + errorText(errno));
    }
    return {};
}

Expected<void> HeldFolder::sync() const {
    if (::fsync(fd_.get()) != 0)
        return fail("Could not flush the folder " + path_ + ": " + errorText(errno));
    return {};
}

std::string HeldFolder::pathOf(std::string_view name) const {
    // An empty name gives the folder's own path, as walk needs when it fails at the first part.
    if (name.empty()) return path_;
    // Example: path "/" and name "a" give "/a", not "//a".
    return path_ + (path_.ends_with('/') ? "" : "/") + std::string(name);
}

void HeldFolder::useOpenat2(bool use) {
    tryOpenat2.store(use, std::memory_order_relaxed);
}

FolderAndName splitFolderAndName(std::string_view path) {
    const size_t slash = path.rfind('/');
    // Example: "/c.dat" gives folder "" and name "c.dat", the same as the bare name.
    if (slash == std::string_view::npos) return {{}, path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace morvick
