#pragma once

#include <cstdint>
#include <string_view>

namespace haldor {

// How long a server may hold back its answer before a request is given up: the response header
// must be complete `header_ms` after the request started (connecting included; a redirect starts
// the count again), and the body must bring at least `window_bytes` bytes in every `window_ms`.
struct StallLimits {
    static constexpr std::uint64_t kHeaderMs = 30'000;
    static constexpr std::uint64_t kWindowBytes = 4096;
    static constexpr std::uint64_t kWindowMs = 60'000;

    std::uint64_t header_ms = kHeaderMs;
    std::uint64_t window_bytes = kWindowBytes;
    std::uint64_t window_ms = kWindowMs;
};

// The limits with the times of `text` ("<header seconds>,<window seconds>", each a whole number
// from 1 up to the default), which may only shorten them; anything else gives the defaults.
StallLimits ParseStallLimits(std::string_view text);

// The limits of this run: HALDOR_STALL_LIMITS read once through ParseStallLimits, so that a test
// waits seconds where a user waits a minute; the defaults when it is not set.
const StallLimits& RunStallLimits();

}  // namespace haldor
