#pragma once

#include <string>
#include <string_view>

#include "platform/shared/expected.h"
#include "platform/shared/unique_fd.h"

namespace morvick {

// A folder held open by its descriptor, and what lies below it reached without following any
// link. The folder itself is opened by its path as it stands (the links on the way to an
// installation are its owner's choice); below it every part of a path is opened from the part
// above with O_NOFOLLOW, or resolved in one step by openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it. A symbolic link anywhere below the folder is
// refused with a failure that names it, ".." never climbs out, and files are only ever made new
// (O_EXCL) and renamed into place, so neither a symbolic nor a hard link left at a name is
// written through. Failures say what failed, on which path.
class HeldFolder {
public:
    enum class Missing { Fail, Create };

    // The folder at `path`, trusted as it is.
    static Expected<HeldFolder> open(const std::string& path);

    // The folder `below` this one ("/"-separated; empty and "." parts are skipped, ".." is
    // refused). With Missing::Create the folders that do not exist yet are made (mode 0755).
    Expected<HeldFolder> folder(std::string_view below, Missing missing = Missing::Fail) const;

    // A new file `name` in this folder, open for reading and writing; fails when anything is
    // at that name already.
    Expected<UniqueFd> createFile(std::string_view name, unsigned mode) const;
    // The file `name` in this folder, for reading; a link at that name is refused.
    Expected<UniqueFd> openFile(std::string_view name) const;
    // Moves `name` over `to` in `target` in one step; whatever was at `to` (a link included) is
    // replaced, never written through.
    Expected<void> rename(std::string_view name, const HeldFolder& target,
                          std::string_view to) const;
    // Removes the file `name`; nothing at that name is no failure.
    Expected<void> remove(std::string_view name) const;
    // Flushes the folder's entries to disk.
    Expected<void> sync() const;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // The path of `name` in this folder, for messages.
    std::string pathOf(std::string_view name) const;

    // Whether `folder` tries openat2 first (the default). It falls back to the part-by-part walk
    // by itself when the kernel lacks the call; tests turn it off to run the walk alone.
    static void useOpenat2(bool use);

private:
    HeldFolder(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    Expected<HeldFolder> walk(std::string_view below, Missing missing) const;
    // Why the part `name` of this folder could not be opened as a folder (errno `error`).
    Failure refusal(std::string_view wanted, std::string_view name, int error) const;

    UniqueFd fd_;
    std::string path_;
};

// A relative file path cut at its last "/": the folder part (empty for a bare name) and the name.
struct FolderAndName {
    std::string_view folder;
    std::string_view name;
};
FolderAndName splitFolderAndName(std::string_view path);

}  // namespace morvick
