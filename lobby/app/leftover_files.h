#pragma once

#include <sys/types.h>

#include <string>

namespace lobby {

// Removes what killed runs left in the installation folder and every folder below it: the part
// files written beside a file before it replaces it ("UserSet.ini.part<pid>_<n>", a staged game
// file's "<file>.part<pid>_<n>" in "app_update", a copy waiting beside its place), which only
// the run that wrote them renames. A part file is kept while its pid is a running copy of this
// program (a second instance may be writing it right now); the updater's own names
// ("<file>.update.<version>", "<exe>.old") are never part names. Links are never followed, and
// a file that cannot be removed is traced and left.
void removeLeftoverFiles(const std::string& installation);

// Whether `pid` is a live process of a program of this program's file name, other than this
// process. A pid another program took since is no copy; one whose program cannot be read (a
// process of another user) counts as a copy, so its files are kept.
bool isRunningCopy(pid_t pid);

}  // namespace lobby
