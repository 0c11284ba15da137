#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// Bounds repeated trace lines of one kind (one place in the code, by file and line), so that a
// peer that makes the program trace at will (a game sending text after text that is not JSON)
// cannot fill the disk through the log. A kind writes at most kLines lines in an interval of
// kIntervalMs, which starts with its first line; later lines of the interval are dropped and
// counted. Once the interval is over, the next trace of any kind tells the count first.
// Not locked: the caller serialises.
class TraceLimit {
public:
    static constexpr int kLines = 20;
    static constexpr int64_t kIntervalMs = 60000;

    struct Verdict {
        // Whether the trace's own line is written.
        bool write = true;
        // Lines to write before it, "file:line: N more lines from here dropped ...".
        std::vector<std::string> dropped;
    };

    // A trace of kind (file, line) at nowMs (a monotonic clock in milliseconds).
    Verdict admit(std::string_view file, int line, int64_t nowMs);

private:
    struct Kind {
        int64_t since = 0;
        int written = 0;
        int64_t dropped = 0;
    };
    using Key = std::pair<std::string, int>;

    // Ends the intervals that are over, telling the lines they dropped.
    void endIntervals(int64_t nowMs, std::vector<std::string>& out);

    std::map<Key, Kind> kinds_;
    // Kinds whose interval dropped lines not told yet.
    int untold_ = 0;
};

}  // namespace rt
