#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/shared/held_folder.h"

namespace haldor {

// A file time as the two 32-bit halves of a count of 100-nanosecond intervals since 1601-01-01.
struct FileTime {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    bool operator==(const FileTime&) const = default;
};

// What the updater learns of a file already installed.
struct LocalFileInfo {
    std::uint64_t length = 0;
    FileTime write_time;
    std::string md5;
};

// Paths in manifests may use "\" as separator; on disk it is "/".
std::string DiskPath(const std::string& path);

// True when the file can be opened for reading.
bool FileExists(const std::string& path);

// Length, modification time and MD5, or nothing when the file cannot be opened and read.
std::optional<LocalFileInfo> ReadLocalFile(const std::string& path);

// Sets the access and modification times of the file `name` in the folder (never through a
// link at that name).
bool SetFileTimes(const morvick::HeldFolder& folder, const std::string& name, FileTime time);

// Gives the downloaded file `download` of the folder the permissions of the file `target` there
// that it will replace, or, when there is none, read and execute for everybody: any installed
// file may be a program. A link at either name is never followed.
bool TakePermissions(const morvick::HeldFolder& folder, const std::string& download,
                     const std::string& target);

}  // namespace haldor
