/*
 * Turns tour text into TourStep values. parseTour walks the text one line at a time, trims each
 * line, skips blank and '#' lines, and hands the rest to parseStep, which reads the command word
 * and then the fields that command takes. Lines are counted as written, so a step's number is its
 * line in the file, and the first bad line aborts the whole parse. windowLabel gives the label
 * that a window's start address is matched by.
 */
#include "platform/cefhx/tour_script.h"

#include <charconv>

#include "platform/shared/system_messages.h"

namespace cefhx {
namespace {

// Longest pause a step may ask for: a day.
constexpr unsigned kMaxPauseMs = 86400000;
// The mouse messages a tray icon reports.
constexpr int kFirstMouseMessage = SYSMSG_MOUSE_MOVE;
// Tray clicks are limited to this range; the parse tests expect it to read as 512 to 521.
constexpr int kLastMouseMessage = SYSMSG_MOUSE_MBUTTONDBLCLK;

bool isBlank(char c) {
    // '\r' counts as blank, so files with CRLF endings parse like LF ones.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Takes the first blank-separated word off `rest`; the rest keeps no leading blanks.
std::string_view takeWord(std::string_view& rest) {
    size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    // e.g. rest "login.html   form button" yields "login.html" and leaves "form button".
    rest = trim(rest.substr(end));
    return word;
}

// What is wrong with a screenshot name, or empty when it is a plain file name.
std::string badShotName(std::string_view name) {
    if (name.empty()) return "shot needs a name";
    // These are checked anywhere in the name, so "a..b" is refused while ".hidden" and "a.b" pass;
    // the player later writes the shot to <shotsDir>/<name>.png.
    if (name.find('/') != std::string_view::npos) return "shot name contains '/'";
    if (name.find("..") != std::string_view::npos) return "shot name contains '..'";
    if (name.find('\0') != std::string_view::npos) return "shot name contains a NUL byte";
    if (name == ".") return "shot name is '.'";
    return {};
}

// Fills `step` from one non-blank, non-comment line; answers what is wrong, or empty.
std::string parseStep(std::string_view line, TourStep& step) {
    std::string_view rest = line;
    std::string_view command = takeWord(rest);
    if (command == "pause") {
        std::string_view ms = takeWord(rest);
        if (ms.empty()) return "pause needs a number of milliseconds";
        if (!rest.empty()) return "pause takes one number, got more after it";
        unsigned value = 0;
        // Parsing as unsigned refuses "-5"; "99999999999" overflows and sets ec; a trailing unit,
        // as in "10ms", leaves end short of the word's end.
        auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), value);
        if (ec != std::errc() || end != ms.data() + ms.size() || value > kMaxPauseMs) {
            return "pause needs milliseconds from 0 to " + std::to_string(kMaxPauseMs) +
                   ", got \"" + std::string(ms) + "\"";
        }
        step.kind = TourStepKind::Pause;
        step.pauseMs = value;
        return {};
    }
    if (command == "menu" || command == "box") {
        if (rest.empty()) {
            return command == "menu" ? "menu needs an item's label or id" : "box needs a button";
        }
        step.kind = command == "menu" ? TourStepKind::Menu : TourStepKind::Box;
        // Menu and box take no window: the whole rest of the line, inner blanks kept, is the
        // label, id or button.
        step.target = std::string(rest);
        return {};
    }
    if (command == "wait") {
        step.kind = TourStepKind::Wait;
    } else if (command == "click") {
        step.kind = TourStepKind::Click;
    } else if (command == "fill") {
        step.kind = TourStepKind::Fill;
    } else if (command == "shot") {
        step.kind = TourStepKind::Shot;
    } else if (command == "tray") {
        step.kind = TourStepKind::Tray;
    } else {
        return "unknown step \"" + std::string(command) + "\"";
    }
    // Every other kind names its window as the second word.
    step.window = std::string(takeWord(rest));
    if (step.window.empty()) return std::string(command) + " needs a window";
    switch (step.kind) {
        case TourStepKind::Wait:
            if (rest.empty()) return "wait needs a JavaScript expression";
            // Wait and click keep the rest of the line whole, since expressions and selectors may
            // contain blanks.
            step.target = std::string(rest);
            break;
        case TourStepKind::Click:
            if (rest.empty()) return "click needs a CSS selector";
            step.target = std::string(rest);
            break;
        case TourStepKind::Fill:
            // A fill selector is one word, so it cannot contain blanks; everything after it is the
            // text.
            step.target = std::string(takeWord(rest));
            if (step.target.empty()) return "fill needs a CSS selector";
            if (rest.empty()) return "fill needs a text after the selector";
            step.value = std::string(rest);
            break;
        case TourStepKind::Shot:
            if (std::string why = badShotName(rest); !why.empty()) return why;
            step.target = std::string(rest);
            break;
        case TourStepKind::Tray: {
            std::string_view number = takeWord(rest);
            int value = 0;
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
            // The number must be the only word left. e.g. "517 515" fails quoting "517", and an
            // empty word is caught before from_chars' result is used.
            if (number.empty() || !rest.empty() || ec != std::errc() ||
                end != number.data() + number.size() || value < kFirstMouseMessage ||
                value > kLastMouseMessage) {
                return "tray needs a mouse message from " + std::to_string(kFirstMouseMessage) +
                       " to " + std::to_string(kLastMouseMessage) + ", got \"" +
                       std::string(number) + "\"";
            }
            step.mouseMessage = value;
            break;
        }
        case TourStepKind::Pause:
        case TourStepKind::Menu:
        case TourStepKind::Box:
            break;
    }
    return {};
}

}  // namespace

morvick::Expected<TourScript> parseTour(std::string_view text) {
    TourScript script;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // A last line without '\n' is still read, and a final '\n' adds no empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counting happens before skipping, so blank and comment lines keep later numbers true to
        // the file.
        ++number;
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        TourStep step;
        step.line = number;
        step.text = std::string(line);
        if (std::string why = parseStep(line, step); !why.empty()) {
            return morvick::fail("line " + std::to_string(number) + ": " + step.text + ": " + why);
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

std::string windowLabel(std::string_view address) {
    // The fragment is cut before the query, and both before the search for the last '/', so
    // slashes in either are ignored. e.g. ".../lobby.html?user=a/b#top" gives "lobby.html", and an
    // address ending in '/' gives "".
    address = address.substr(0, address.find('#'));
    address = address.substr(0, address.find('?'));
    size_t slash = address.rfind('/');
    return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

}  // namespace cefhx
