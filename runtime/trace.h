#pragma once

#include <string_view>

#include "runtime/value.h"

namespace rt {

// Writes "file:line: message\n" to standard output and flushes it. The file is given without
// its folders. Lines of one file and line are bounded to TraceLimit::kLines a minute; the count
// of those dropped is written once the minute is over, before the next trace (trace_limit.h).
// Safe from any thread.
void trace(std::string_view file, int line, const Value& message);

// Starts every kind's count afresh, telling nothing of what was dropped; for tests that trace
// one place more often than the bound allows.
void forgetTraceCounts();

}  // namespace rt

#define RT_TRACE(message) ::rt::trace(__FILE__, __LINE__, ::rt::Value(message))
