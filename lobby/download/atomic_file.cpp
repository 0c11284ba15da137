#include "lobby/download/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/io_error.h"
#include "runtime/part_file_name.h"

namespace download {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw rt::IoError("Could not " + what + " " + path + ": " + std::strerror(errno));
}

void writeAll(int fd, const char* data, size_t length, const std::string& path) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write", path);
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Copies the open file `in` into the new file `temp` of the folder `to`.
void copyInto(int in, const std::string& from, const GameFileFolder& to, const std::string& temp) {
    morvick::UniqueFd out = checked(to.folder.createFile(temp, 0600));
    const std::string path = to.folder.pathOf(temp);
    try {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("read", from);
            }
            if (n == 0) break;
            writeAll(out.get(), buffer.data(), static_cast<size_t>(n), path);
        }
        if (!out.close()) fail("close", path);
    } catch (...) {
        (void)to.folder.remove(temp);
        throw;
    }
}

// The permissions the place `to` keeps when a file is there, else those its new content `in`
// calls for.
mode_t modeFor(const GameFileFolder& to, int in, const std::string& from) {
    struct stat existing {};
    if (::fstatat(to.folder.fd(), to.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    char head[4] = {};
    ssize_t n = ::pread(in, head, sizeof head, 0);
    if (n < 0) fail("read", from);
    return newFileMode(std::string_view(head, static_cast<size_t>(n)));
}

// Puts the file `from` beside the place `to` (a hard link, or a copy across file systems) with
// the permissions `to` calls for, and answers the new sibling's name.
std::string putBeside(const GameFileFolder& from, const GameFileFolder& to) {
    const std::string source = from.folder.pathOf(from.name);
    morvick::UniqueFd in = checked(from.folder.openFile(from.name));
    struct stat opened {};
    if (::fstat(in.get(), &opened) != 0) fail("read", source);
    if (!S_ISREG(opened.st_mode)) {
        throw rt::IoError("Could not install " + source + ": it is not a plain file");
    }
    mode_t mode = modeFor(to, in.get(), source);
    std::string temp = rt::partFileName(to.name);
    const std::string path = to.folder.pathOf(temp);
    if (::linkat(from.folder.fd(), from.name.c_str(), to.folder.fd(), temp.c_str(), 0) == 0) {
        // The link is of the name: it must still be the file that was opened and checked.
        struct stat made {};
        if (::fstatat(to.folder.fd(), temp.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0 ||
            made.st_dev != opened.st_dev || made.st_ino != opened.st_ino) {
            (void)to.folder.remove(temp);
            throw rt::IoError("Could not install " + source + ": it was replaced meanwhile");
        }
        if ((opened.st_mode & 07777) != mode && ::fchmod(in.get(), mode) != 0) {
            int saved = errno;
            (void)to.folder.remove(temp);
            errno = saved;
            fail("set the permissions of", path);
        }
        return temp;
    }
    if (errno != EXDEV && errno != EPERM && errno != EMLINK) fail("link " + source + " to", path);
    copyInto(in.get(), source, to, temp);
    morvick::UniqueFd made = checked(to.folder.openFile(temp));
    if (::fchmod(made.get(), mode) != 0) {
        int saved = errno;
        (void)to.folder.remove(temp);
        errno = saved;
        fail("set the permissions of", path);
    }
    return temp;
}

}  // namespace

unsigned newFileMode(std::string_view head) {
    bool program = head.starts_with(
                       "\x7f"
                       "ELF") ||
                   head.starts_with("#!");
    return program ? 0755 : 0644;
}

GameFileFolder FileSetReplacement::placeOf(const Staged& staged) const {
    return openGameFileFolder(installation_, target_, staged.file,
                              morvick::HeldFolder::Missing::Fail);
}

FileSetReplacement::~FileSetReplacement() {
    for (const Staged& staged : staged_) {
        try {
            (void)placeOf(staged).folder.remove(staged.sibling);
        } catch (const std::exception&) {
            // Its folder is gone or became a link: nothing of ours is left to remove there.
        }
    }
}

void FileSetReplacement::copy(const std::string& source, const std::string& file) {
    GameFileFolder from =
        openGameFileFolder(installation_, source, file, morvick::HeldFolder::Missing::Fail);
    GameFileFolder to =
        openGameFileFolder(installation_, target_, file, morvick::HeldFolder::Missing::Create);
    staged_.push_back({file, putBeside(from, to)});
}

void FileSetReplacement::commit() {
    if (staged_.empty()) return;
    // One flush of the installation's file system puts every new content on disk before any
    // file takes its place; it was measured cheaper than a flush per file.
    {
        GameFileFolder first = placeOf(staged_.front());
        if (::syncfs(first.folder.fd()) != 0) {
            fail("flush the file system of", first.folder.pathOf(first.name));
        }
    }
    // Each folder is flushed once its run of renames is over (a folder met again is flushed
    // again), so at most one folder is held at a time.
    std::optional<GameFileFolder> previous;
    while (!staged_.empty()) {
        Staged staged = staged_.front();
        GameFileFolder place = placeOf(staged);
        if (previous && previous->folder.path() != place.folder.path()) {
            checked(previous->folder.sync());
        }
        morvick::Expected<void> renamed =
            place.folder.rename(staged.sibling, place.folder, place.name);
        staged_.erase(staged_.begin());
        if (!renamed) {
            (void)place.folder.remove(staged.sibling);
            throw rt::IoError(renamed.error());
        }
        previous = std::move(place);
    }
    checked(previous->folder.sync());
}

}  // namespace download
