/*
 * Reads the stall limits once from HALDOR_STALL_LIMITS and accepts only two whole-second counts
 * that do not exceed the defaults.
 */
#include "updater/stall_limits.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace haldor {
namespace {

// Whole seconds from 1 up to `limit_ms`, in milliseconds.
std::optional<std::uint64_t> Seconds(std::string_view text, std::uint64_t limit_ms) {
    std::uint64_t seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars refuses a leading sign or space, and the end check refuses trailing text.
    // Example: with the 30000 ms limit, "31" is refused and "30" gives 30000.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds == 0 ||
        seconds > limit_ms / 1000)
        return std::nullopt;
    return seconds * 1000;
}

}  // namespace

StallLimits ParseStallLimits(std::string_view text) {
    StallLimits limits;
    auto comma = text.find(',');
    if (comma == std::string_view::npos) return limits;
    auto header = Seconds(text.substr(0, comma), StallLimits::kHeaderMs);
    auto window = Seconds(text.substr(comma + 1), StallLimits::kWindowMs);
    if (!header || !window) return limits;
    limits.header_ms = *header;
    limits.window_ms = *window;
    return limits;
}

const StallLimits& RunStallLimits() {
    // Evaluated once, on the first call; later changes to the variable are not seen.
    static const StallLimits limits = [] {
        const char* text = std::getenv("HALDOR_STALL_LIMITS");
        return text ? ParseStallLimits(text) : StallLimits{};
    }();
    return limits;
}

}  // namespace haldor
