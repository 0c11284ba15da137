/*
 * Maps manifest paths and file times onto the local disk. Backslashes become slashes, and a
 * FileTime converts to and from the timespec that stat and utimensat use. ReadLocalFile gathers an
 * installed file's length, modification time and MD5. SetFileTimes and TakePermissions work on a
 * name inside a held folder's descriptor and never follow a link at that name.
 */
#include "updater/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "updater/md5_digest.h"

namespace haldor {
namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;

FileTime ToFileTime(const timespec& ts) {
    // Example: tv_sec 0 and tv_nsec 150 give 1 tick plus the epoch offset; nanoseconds below 100
    // are dropped, so a round trip keeps 100 ns precision.
    std::int64_t ticks = ts.tv_sec * 10000000LL + ts.tv_nsec / 100 + kUnixEpochTicks;
    auto u = static_cast<std::uint64_t>(ticks);
    return {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32)};
}

// Any pair of halves is a valid time: the count is unsigned, so it is split into seconds before
// the epoch is taken off (no signed overflow for a high half of 2^31 or more).
timespec ToTimespec(FileTime time) {
    std::uint64_t ticks = (static_cast<std::uint64_t>(time.high) << 32) | time.low;
    auto seconds_since_1601 = static_cast<std::int64_t>(ticks / 10000000ULL);
    auto rest = static_cast<long>(ticks % 10000000ULL);
    // A time before 1970 gives negative seconds while the nanosecond part stays non-negative,
    // which is how timespec counts such times.
    std::int64_t seconds = seconds_since_1601 - kUnixEpochTicks / 10000000LL;
    return {static_cast<time_t>(seconds), rest * 100};
}

}  // namespace

std::string DiskPath(const std::string& path) {
    std::string disk = path;
    for (auto& c : disk)
        if (c == '\\') c = '/';
    return disk;
}

bool FileExists(const std::string& path) {
    int fd = ::open(DiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A folder can be opened read-only, so the fstat check is what keeps a folder from counting as
    // a file.
    bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return regular;
}

std::optional<LocalFileInfo> ReadLocalFile(const std::string& path) {
    struct stat st {};
    std::string disk = DiskPath(path);
    if (::stat(disk.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    auto md5 = MD5_CTX::FileDigest(disk);
    if (!md5) return std::nullopt;
    return LocalFileInfo{static_cast<std::uint64_t>(st.st_size), ToFileTime(st.st_mtim), *md5};
}

bool SetFileTimes(const morvick::HeldFolder& folder, const std::string& name, FileTime time) {
    timespec times[2] = {ToTimespec(time), ToTimespec(time)};
    return ::utimensat(folder.fd(), name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TakePermissions(const morvick::HeldFolder& folder, const std::string& download,
                     const std::string& target) {
    struct stat st {};
    bool replaces = ::fstatat(folder.fd(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(st.st_mode);
    // Only the permission bits are copied; the file type bits of st_mode are dropped.
    mode_t mode = replaces ? (st.st_mode & 07777) : 0755;
    auto file = folder.openFile(download);
    return file && ::fchmod(file->get(), mode) == 0;
}

}  // namespace haldor
