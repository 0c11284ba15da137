// The stall limits come from the environment. Whatever it holds, the limits only ever get
// shorter, never zero, and the window's byte count stays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/stall_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const haldor::StallLimits limits = haldor::ParseStallLimits(text);
    using haldor::StallLimits;
    if (limits.header_ms == 0 || limits.header_ms > StallLimits::kHeaderMs ||
        limits.header_ms % 1000 != 0 || limits.window_ms == 0 ||
        limits.window_ms > StallLimits::kWindowMs || limits.window_ms % 1000 != 0 ||
        limits.window_bytes != StallLimits::kWindowBytes)
        std::abort();
    return 0;
}
