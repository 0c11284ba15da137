#include "runtime/trace_limit.h"

namespace rt {

TraceLimit::Verdict TraceLimit::admit(std::string_view file, int line, int64_t nowMs) {
    Verdict verdict;
    // untold_ is zero unless some kind has dropped lines, so most calls skip scanning every kind.
    if (untold_ > 0) endIntervals(nowMs, verdict.dropped);
    Kind& kind = kinds_[Key(std::string(file), line)];
    // A kind starts a new interval on its first line, after endIntervals has reset it, or once
    // kIntervalMs has passed since the interval began.
    if (kind.written == 0 || nowMs - kind.since >= kIntervalMs) {
        kind.since = nowMs;
        kind.written = 0;
    }
    if (kind.written < kLines) {
        ++kind.written;
        return verdict;
    }
    // Only the first drop in an interval counts the kind as untold.
    if (kind.dropped++ == 0) ++untold_;
    verdict.write = false;
    return verdict;
}

void TraceLimit::endIntervals(int64_t nowMs, std::vector<std::string>& out) {
    for (auto& [key, kind] : kinds_) {
        if (kind.dropped == 0 || nowMs - kind.since < kIntervalMs) continue;
        out.push_back(key.first + ":" + std::to_string(key.second) + ": " +
                      std::to_string(kind.dropped) + " more lines from here dropped (at most " +
                      std::to_string(kLines) + " a minute)");
        kind.dropped = 0;
        // Resetting written makes the kind's next line start a new interval.
        kind.written = 0;
        --untold_;
    }
}

}  // namespace rt
