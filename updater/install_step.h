#pragma once

#include <string>
#include <vector>

#include "updater/inet_file.h"
#include "updater/install_place.h"

namespace haldor {

// A status text for the window, and whether it goes to the log as well.
struct InstallStatus {
    std::string text;
    bool log = false;
};

// What installing one finished download did.
struct InstallOutcome {
    bool installed = false;
    // The texts for the window, in the order they happened.
    std::vector<InstallStatus> statuses;
    // The last of the statuses is also the failure box's text.
    bool failure_text = false;
};

// Installs the finished download of an update file of `version` inside the folder it was made
// in: checks its MD5 against the entry's (a ranged transfer's own digest, else the file read
// again), gives it the permissions of the file it replaces and renames it over the target (a
// second try when the first fails), and gives the installed file the entry's time. The updater's
// own executable cannot be deleted: its download gets the entry's time and takes its place
// through ReplaceOwnExecutable. A download that fails the check or cannot be renamed is removed.
InstallOutcome InstallDownload(const CInetFile& file, const InstallPlace& place,
                               const std::string& version);

}  // namespace haldor
