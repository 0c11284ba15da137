/*
 * Reads, writes and copies whole files at FileSystem::diskPath of the given path, turning each
 * failure into an IoError that names the action, the given path and the errno text. Plain saves
 * truncate in place through stdio. replaceContent instead writes a part file beside the target,
 * syncs it and renames it over the target, so readers see either the old content or the new, and
 * then syncs the folder.
 */
#include "runtime/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/file_system.h"
#include "runtime/io_error.h"
#include "runtime/part_file_name.h"

namespace rt {
namespace {

struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, Closer>;

// E.g. "Could not read file a.txt: No such file or directory".
[[noreturn]] void fail(const char* what, std::string_view path, int error) {
    throw IoError(std::string(what) + " " + std::string(path) + ": " + std::strerror(error));
}

FilePtr open(std::string_view path, const char* mode, const char* what) {
    const std::string disk = FileSystem::diskPath(path);
    // On Linux, fopen of a directory for reading succeeds and only fread fails, so directories are
    // refused up front with EISDIR.
    if (mode[0] == 'r' && FileSystem::isDirectory(disk)) fail(what, path, EISDIR);
    FilePtr file(std::fopen(disk.c_str(), mode));
    if (!file) fail(what, path, errno);
    return file;
}

template <typename Container>
Container readAll(std::string_view path) {
    FilePtr file = open(path, "rb", "Could not read file");
    Container out;
    char buffer[65536];
    size_t got;
    // fread returns 0 at both end of file and error; ferror tells the two apart.
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        out.insert(out.end(), buffer, buffer + got);
    }
    if (std::ferror(file.get())) fail("Could not read file", path, errno);
    return out;
}

void writeAll(std::string_view path, const void* data, size_t length) {
    FilePtr file = open(path, "wb", "Could not write file");
    // Empty data skips the write, but the file is still created or truncated.
    if (length > 0 && std::fwrite(data, 1, length, file.get()) != length) {
        fail("Could not write file", path, errno);
    }
    // Closing explicitly reports a failed final flush; release keeps the deleter from closing a
    // second time.
    if (std::fclose(file.release()) != 0) fail("Could not write file", path, errno);
}

}  // namespace

std::vector<uint8_t> File::getBytes(std::string_view path) {
    return readAll<std::vector<uint8_t>>(path);
}

std::string File::getContent(std::string_view path) {
    return readAll<std::string>(path);
}

void File::saveBytes(std::string_view path, const std::vector<uint8_t>& bytes) {
    writeAll(path, bytes.data(), bytes.size());
}

void File::saveContent(std::string_view path, std::string_view text) {
    writeAll(path, text.data(), text.size());
}

void File::replaceContent(std::string_view path, std::string_view text, unsigned mode) {
    const std::string disk = FileSystem::diskPath(path);
    const std::string temp = partFileName(disk);
    // O_EXCL fails if a part file of that name already exists; mode, subject to the umask, remains
    // only when no existing regular file supplies permissions.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) fail("Could not create a file beside", path, errno);
    const auto failAndRemove = [&](const char* what, int error) {
        ::unlink(temp.c_str());
        fail(what, path, error);
    };
    struct stat old {};
    // Keeps an existing regular file's permission bits on the replacement.
    if (::stat(disk.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        failAndRemove("Could not keep the permissions of", error);
    }
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Retries an interrupted write; a zero-byte write counts as EIO, so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            failAndRemove("Could not write file", error);
        }
        done += static_cast<size_t>(n);
    }
    // The data is synced before the rename, so the rename does not expose content that is still
    // unwritten.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        failAndRemove("Could not flush file", error);
    }
    if (::close(fd) != 0) failAndRemove("Could not write file", errno);
    if (::rename(temp.c_str(), disk.c_str()) != 0) failAndRemove("Could not replace file", errno);
    const size_t slash = disk.find_last_of('/');
    // The folder keeps its trailing slash; e.g. "/a/b.txt" gives "/a/" and "b.txt" gives ".".
    const std::string folder = slash == std::string::npos ? "." : disk.substr(0, slash + 1);
    // Syncs the folder so the rename itself is durable; failures here are ignored.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The target is opened and truncated only after the source opens. A failed write names the target
// path, and a failed read names the source path.
void File::copy(std::string_view from, std::string_view to) {
    FilePtr source = open(from, "rb", "Could not copy from");
    FilePtr target = open(to, "wb", "Could not copy to");
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, source.get())) > 0) {
        if (std::fwrite(buffer, 1, got, target.get()) != got) fail("Could not copy to", to, errno);
    }
    if (std::ferror(source.get())) fail("Could not copy from", from, errno);
    if (std::fclose(target.release()) != 0) fail("Could not copy to", to, errno);
}

}  // namespace rt
