#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The name of a new file written beside `path` before it is renamed over it:
// "<path>.part<pid>_<n>", with this process's id and a count of its own, so no two writers
// (threads or processes) ever share one. A killed run leaves such files behind; the pid says
// which run wrote one.
std::string partFileName(std::string_view path);

// A name that partFileName makes, taken apart.
struct PartFileName {
    std::string_view target;  // the name it was to be renamed to
    pid_t pid = 0;
    unsigned long count = 0;
};

// The parts of `name` when it ends as partFileName makes it (".part", the pid and the count in
// plain decimal without leading zeros, both above 0) after a name that is not empty; nothing
// for any other name.
std::optional<PartFileName> parsePartFileName(std::string_view name);

}  // namespace rt
