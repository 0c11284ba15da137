/*
 * Reads an X resource database text and turns its last Xft.dpi line into a device scale by
 * dividing by 96. A value that does not parse as a whole number, or lies outside 24 to 960, resets
 * the scale to 1.
 */
#include "platform/shared/device_scale.h"

#include <charconv>

namespace platform {
namespace {

constexpr double kBaseDpi = 96;
constexpr double kMinDpi = 24;
constexpr double kMaxDpi = 960;

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

double deviceScaleFromResources(std::string_view resources) {
    double scale = 1;
    // One resource a line, "name: value"; the last line of the name wins, as in the database.
    while (!resources.empty()) {
        const size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // Without a newline the rest of the text is the last line, so it is consumed whole and the
        // loop ends.
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") {
            continue;
        }
        const std::string_view value = trimmed(line.substr(colon + 1));
        double dpi = 0;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
        // The negated comparisons also reject NaN, since any comparison with it is false. "192px"
        // fails because from_chars stops before "px".
        if (error != std::errc() || rest != value.data() + value.size() || !(dpi >= kMinDpi) ||
            !(dpi <= kMaxDpi)) {
            // The reset lets a bad later line override an earlier good one: "Xft.dpi: 192"
            // followed by "Xft.dpi: x" gives 1.
            scale = 1;
            continue;
        }
        scale = dpi / kBaseDpi;
    }
    return scale;
}

}  // namespace platform
