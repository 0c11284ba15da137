/*
 * Builds and parses names of the form "<path>.part<pid>_<n>", where n comes from a process-wide
 * atomic counter.
 */
#include "runtime/part_file_name.h"

#include <unistd.h>

#include <atomic>
#include <charconv>

namespace rt {
namespace {

constexpr std::string_view kMark = ".part";

// A decimal number above 0 written without sign or leading zeros, that fits `T`.
template <class T>
std::optional<T> plainNumber(std::string_view text) {
    // The leading '0' check also rejects "0" itself. from_chars refuses '+' and spaces and flags
    // overflow, the end check rejects "3x", and value <= 0 catches "-1".
    if (text.empty() || text.front() == '0') return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::string partFileName(std::string_view path) {
    static std::atomic<unsigned long> counter{0};
    // The counter is incremented before use, so the first count is 1 and every count meets the
    // parse rule of being above 0.
    return std::string(path) + std::string(kMark) + std::to_string(::getpid()) + "_" +
           std::to_string(++counter);
}

std::optional<PartFileName> parsePartFileName(std::string_view name) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    // The last underscore ends the pid, and the last ".part" before it starts it, so
    // "x.part7_8.part12_3" yields the target "x.part7_8".
    const size_t mark = name.rfind(kMark, underscore);
    if (mark == std::string_view::npos || mark == 0) return std::nullopt;
    const size_t pidStart = mark + kMark.size();
    if (pidStart > underscore) return std::nullopt;
    const std::optional<pid_t> pid =
        plainNumber<pid_t>(name.substr(pidStart, underscore - pidStart));
    const std::optional<unsigned long> count =
        plainNumber<unsigned long>(name.substr(underscore + 1));
    if (!pid || !count) return std::nullopt;
    // target is a view into the caller's name and stays valid only while that text lives.
    return PartFileName{name.substr(0, mark), *pid, *count};
}

}  // namespace rt
