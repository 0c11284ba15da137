/*
 * Writes trace lines to standard output through one process-wide TraceLimit, guarded by one mutex.
 */
#include "runtime/trace.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "runtime/timer.h"
#include "runtime/trace_limit.h"

namespace rt {
namespace {

std::mutex& traceMutex() {
    static std::mutex mutex;
    return mutex;
}

TraceLimit& traceLimit() {
    static TraceLimit limit;
    return limit;
}

}  // namespace

void trace(std::string_view file, int line, const Value& message) {
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    // The lock covers both admitting and printing, so lines from different threads never
    // interleave and the counts stay consistent.
    std::lock_guard<std::mutex> lock(traceMutex());
    const TraceLimit::Verdict verdict = traceLimit().admit(file, line, timeStampMs());
    for (const std::string& dropped : verdict.dropped) std::printf("%s\n", dropped.c_str());
    if (verdict.write) {
        std::string text = message.toString();
        // %.*s prints the file view by its length, since the view need not end in a NUL.
        std::printf("%.*s:%d: %s\n", static_cast<int>(file.size()), file.data(), line,
                    text.c_str());
    }
    std::fflush(stdout);
}

void forgetTraceCounts() {
    std::lock_guard<std::mutex> lock(traceMutex());
    // Replaces the limit with a fresh one, discarding any dropped counts not yet told.
    traceLimit() = TraceLimit();
}

}  // namespace rt
