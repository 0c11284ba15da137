#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lobby/download/game_folder.h"

namespace download {

// Several files of a game replaced together below the folder `target` (the installation): each
// new file is put beside its place first, then the file system is flushed once, then every one
// is renamed over its place and the folders that changed are flushed. A new file is a hard link
// to its source when both lie on one file system (the source must then be complete and never be
// written in place again), else a copy made new. Files put but not committed are removed when
// the object goes.
//
// Both sides are reached without following a link anywhere below the installation folder, and
// a source that is a link is refused (see game_folder.h); the failure names the link.
//
// A replaced file keeps the permissions of the file it replaces; a file that did not exist gets
// 0755 when its content starts with an ELF header or "#!", else 0644.
class FileSetReplacement {
public:
    FileSetReplacement(std::string installation, std::string target)
        : installation_(std::move(installation)), target_(std::move(target)) {}
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    // Puts the game file `file` of the folder `source` (the staging folder) beside its place.
    void copy(const std::string& source, const std::string& file);
    void commit();

private:
    struct Staged {
        std::string file;     // the game file path
        std::string sibling;  // the new file's name beside its place
    };
    // The folder of a staged file's place, opened again: only names are kept between the steps,
    // so a game of many folders holds no descriptors meanwhile.
    GameFileFolder placeOf(const Staged& staged) const;

    std::string installation_;
    std::string target_;
    std::vector<Staged> staged_;
};

// The permissions a new file with this first content gets (see above).
unsigned newFileMode(std::string_view head);

}  // namespace download
