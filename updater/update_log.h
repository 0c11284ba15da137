#pragma once

#include <string>

namespace haldor {

// Appends "<local time> <text>\n" to the log, the time as "%d-%02d-%02d %02d:%02d:%02d". A log
// of kLogRotateBytes or more is first renamed to "<log>.1" (replacing the one there), so the
// two files together stay below twice that size.
void AppendLogLine(const std::string& log_path, const std::string& text);

inline constexpr long long kLogRotateBytes = 1024 * 1024;

}  // namespace haldor
