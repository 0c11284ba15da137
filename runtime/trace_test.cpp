/*
 * Tests the trace output format, TraceLimit's intervals and counts at explicit times, and the
 * bound under a flood and across several threads.
 */
#include "runtime/trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/trace_limit.h"

namespace rt {
namespace {

// Splits captured output into lines without their newlines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(Trace, WritesFileLineAndMessageToStandardOutput) {
    testing::internal::CaptureStdout();
    trace("/src/lobby/app/Main.cpp", 12, Value("hot key error"));
    // The macro sits on the next line, so its __LINE__ is one more.
    int line = __LINE__ + 1;
    RT_TRACE(3.5);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Main.cpp:12: hot key error\ntrace_test.cpp:" + std::to_string(line) + ": 3.5\n");
}

TEST(TraceLimit, AKindWritesItsLinesPerIntervalAndTellsWhatItDroppedAfterIt) {
    TraceLimit limit;
    const int64_t start = 5000;
    for (int i = 0; i < TraceLimit::kLines; ++i) {
        EXPECT_TRUE(limit.admit("a.cpp", 1, start + i).write) << i;
    }
    // These 500 lines past the bound all fall inside the interval begun at start, so they are
    // dropped.
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(limit.admit("a.cpp", 1, start + 100 + i).write);
    // Another line of the same file, or the same line of another file, is another kind.
    EXPECT_TRUE(limit.admit("a.cpp", 2, start + 1000).write);
    EXPECT_TRUE(limit.admit("b.cpp", 1, start + 1000).write);
    // Still within the interval: nothing told yet.
    TraceLimit::Verdict late = limit.admit("b.cpp", 1, start + TraceLimit::kIntervalMs - 1);
    EXPECT_TRUE(late.write);
    EXPECT_TRUE(late.dropped.empty());
    // The next trace of any kind after the interval tells the count, once.
    TraceLimit::Verdict after = limit.admit("b.cpp", 1, start + TraceLimit::kIntervalMs);
    EXPECT_TRUE(after.write);
    EXPECT_EQ(after.dropped,
              std::vector<std::string>{"a.cpp:1: 500 more lines from here dropped (at most 20 a "
                                       "minute)"});
    EXPECT_TRUE(limit.admit("b.cpp", 1, start + TraceLimit::kIntervalMs + 1).dropped.empty());
    // The kind starts a new interval with its next line.
    for (int i = 0; i < TraceLimit::kLines; ++i) {
        // endIntervals reset a.cpp, so twenty lines at one time are written again and the
        // twenty-first is dropped.
        EXPECT_TRUE(limit.admit("a.cpp", 1, start + 2 * TraceLimit::kIntervalMs).write) << i;
    }
    EXPECT_FALSE(limit.admit("a.cpp", 1, start + 2 * TraceLimit::kIntervalMs).write);
}

TEST(Trace, AFloodFromOnePlaceWritesTheBoundAndOtherPlacesGoOn) {
    testing::internal::CaptureStdout();
    // All but twenty of these are dropped. No count is told while the run stays within one minute,
    // which the size check at the end relies on.
    for (int i = 0; i < 101000; ++i) trace("flood.cpp", 7, Value("not JSON, dropped"));
    // Several threads at once: one place shared, and one place each.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 1000; ++i) {
                trace("shared.cpp", 1, Value(i));
                if (i < 5) trace("own.cpp", 100 + t, Value(i));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::vector<std::string> out = lines(testing::internal::GetCapturedStdout());
    // Clears the pending counts so they are not told during later tests.
    forgetTraceCounts();
    int flood = 0;
    int shared = 0;
    int own = 0;
    for (const std::string& line : out) {
        flood += line == "flood.cpp:7: not JSON, dropped";
        shared += line.rfind("shared.cpp:1: ", 0) == 0;
        own += line.rfind("own.cpp:", 0) == 0;
    }
    EXPECT_EQ(flood, TraceLimit::kLines);
    // Four threads share shared.cpp:1, so only twenty of its 4000 lines are written. Each thread's
    // own line writes all five of its lines.
    EXPECT_EQ(shared, TraceLimit::kLines);
    EXPECT_EQ(own, 4 * 5);
    EXPECT_EQ(out.size(), static_cast<size_t>(flood + shared + own));
}

}  // namespace
}  // namespace rt
