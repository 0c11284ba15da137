/*
 * Replaces a file's content so that readers see either the old or the new content. The content is
 * written to a fresh temp file beside the target, flushed, closed and renamed over the target, and
 * then the folder is flushed so the rename lasts. Each failing step removes the temp file and
 * returns a failure built by CallFailed from errno. ReplaceFileAtomically does the flush and
 * rename inside a held folder.
 */
#include "updater/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace haldor {
namespace {

// The caller ignores the result, so a folder that cannot be opened or flushed does not fail the
// write.
bool SyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// What the failed call was, on which file, and errno's reason.
morvick::Failure CallFailed(const char* call, const std::string& file) {
    // errno is captured first, before strerror and the formatting run.
    const int error = errno;
    return morvick::fail(
        fmt::format("{} {}: {} (errno {})", call, file, std::strerror(error), error));
}

}  // namespace

morvick::Expected<void> WriteFileAtomically(const std::string& path, const std::string& content) {
    // Made anew, never through a link left at that name.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    // O_EXCL with O_NOFOLLOW fails rather than reuse a file or link that appears after the unlink.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return CallFailed("open", temp);
    const char* data = content.data();
    std::size_t left = content.size();
    // write may take only part of the data, so the loop resumes at the first unwritten byte.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n <= 0) {
            // A zero return sets no errno, so EIO gives the failure a reason.
            if (n == 0) errno = EIO;
            morvick::Failure failure = CallFailed("write", temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return failure;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename; otherwise a crash could leave the new name on content
    // that never reached the disk.
    if (::fsync(fd) != 0) {
        morvick::Failure failure = CallFailed("fsync", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return failure;
    }
    if (::close(fd) != 0) {
        morvick::Failure failure = CallFailed("close", temp);
        ::unlink(temp.c_str());
        return failure;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        morvick::Failure failure = CallFailed("rename", temp);
        ::unlink(temp.c_str());
        return failure;
    }
    // By now the rename has happened, so a failed folder flush still counts as success.
    SyncPath(FolderOf(path), O_RDONLY | O_DIRECTORY);
    return {};
}

bool ReplaceFileAtomically(const morvick::HeldFolder& folder, const std::string& from,
                           const std::string& to) {
    // A missing file or a failed flush fails the call before anything is renamed.
    auto file = folder.openFile(from);
    if (!file || ::fsync(file->get()) != 0) return false;
    if (!folder.rename(from, folder, to)) return false;
    (void)folder.sync();
    return true;
}

}  // namespace haldor
