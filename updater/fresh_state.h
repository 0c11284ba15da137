#pragma once

#include <string>

#include "platform/shared/expected.h"

namespace haldor {

// The "UpdateTemp.ini" an installer ships: the installation's update version, its first update
// server ("Temp1", in the stored form when longer than 20 characters, as the updater reads it)
// and the home page. Fails, writing nothing, on a version that is not 1 to 9 digits, a server
// that is not a plain "[http://]host[:port][/path]", a home page the file cannot hold, or a file
// that cannot be written; the text says which.
morvick::Expected<void> WriteFreshState(const std::string& path, const std::string& version,
                                        const std::string& server, const std::string& home);

}  // namespace haldor
