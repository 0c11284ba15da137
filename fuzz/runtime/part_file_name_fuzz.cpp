// Names found in an installation folder decide which files a start removes as leftovers of a
// killed run. A name that parses is exactly the one the writer makes from its parts: the target
// is not empty, and the pid and count are written back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/part_file_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto parsed = rt::parsePartFileName(name);
    if (!parsed) return 0;
    const std::string made = std::string(parsed->target) + ".part" + std::to_string(parsed->pid) +
                             "_" + std::to_string(parsed->count);
    if (parsed->target.empty() || parsed->pid <= 0 || parsed->count == 0 || made != name) {
        std::abort();
    }
    return 0;
}
