/*
 * Turns step text into Step values: ParseScript splits the text at the separator, trims each line,
 * skips blank lines and lines starting with '#', and hands every other line with its number to
 * ParseStep. ParseStep reads the op word and then that op's words through a LineReader, which
 * gives out words, numbers and an optional "sync", and keeps only the first failure, tagged with
 * the step number and the whole line. Any words left after a step's own words are a failure, and
 * the first failing step ends the parse with its message as the result.
 */
#include "tools/fakegame/script.h"

#include <charconv>
#include <optional>
#include <utility>

#include "platform/shared/text_lines.h"

namespace fakegame {

namespace {

// Carriage returns are stripped along with spaces and tabs, so script files with CRLF line ends
// read the same as LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits off the first word; the rest keeps its inner spacing.
std::string_view NextWord(std::string_view& rest) {
    // Trimming first skips any run of spaces before the word; the rest then starts one character
    // past the word, so "text hello  world" gives "text" and leaves "hello  world" with its double
    // space intact.
    rest = Trim(rest);
    const size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

// Reads the words of one step. The first failure is kept and names the step; the step is read
// on to its end, but its result is that failure.
class LineReader {
public:
    // Both views point into the caller's line, so a reader must not outlive the text it was built
    // on.
    LineReader(std::string_view line, size_t number) : rest_(line), line_(line), number_(number) {}

    // Later failures are dropped, so the message names the first fault met while reading left to
    // right, even though reading goes on.
    void Fail(const std::string& what) {
        if (!error_.empty()) return;
        error_ = "fakegame: " + what + " in step " + std::to_string(number_) + " '" +
                 std::string(line_) + "'";
    }

    // A step that had any failure is never returned, so values read after a fault (such as a 0
    // from a bad number) cannot leak out.
    morvick::Expected<Step> Result(Step step) const {
        if (!error_.empty()) return morvick::fail(error_);
        return step;
    }

    std::string_view Word() { return NextWord(rest_); }
    std::string_view Rest() const { return rest_; }
    // Trims before testing, so trailing spaces or tabs count as nothing left.
    bool Empty() const { return Trim(rest_).empty(); }

    // Parses the next word as a base-10 int64 with from_chars: an empty word, a sign or letter it
    // cannot read, trailing characters ("10ms" stops at 'm') or a value out of range all fail; the
    // word is consumed either way.
    int64_t Number(const char* name) {
        const std::string_view word = Word();
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (word.empty() || ec != std::errc() || end != word.data() + word.size()) {
            Fail(std::string("expected a number for ") + name);
        }
        return value;
    }

    // Returns true whenever a word was present, even a wrong one; in that case the step has
    // already failed, so the true is never used.
    bool OptionalSync() {
        const std::string_view word = Word();
        if (word.empty()) return false;
        if (word != "sync") Fail("expected 'sync', found '" + std::string(word) + "'");
        return true;
    }

private:
    std::string_view rest_;
    std::string_view line_;
    size_t number_;
    std::string error_;
};

// Reads two hex digits per byte, so "00ff" gives {0x00, 0xff}; an odd count fails before any byte
// is read, and a bad pair such as "0g" (from_chars stops after '0') fails and stops the loop.
std::vector<uint8_t> ParseHex(LineReader& reader, std::string_view hex) {
    if (hex.size() % 2 != 0) {
        reader.Fail("odd number of hex digits");
        return {};
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        uint8_t byte = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) {
            reader.Fail("bad hex digits");
            break;
        }
        bytes.push_back(byte);
    }
    return bytes;
}

// The steps that take nothing after their word.
std::optional<Op> BareStep(std::string_view op) {
    static constexpr std::pair<std::string_view, Op> kBare[] = {{"unwindow", Op::Unwindow},
                                                                {"quiet", Op::Quiet},
                                                                {"stay", Op::Stay},
                                                                {"quitgoodbye", Op::QuitGoodbye}};
    for (const auto& [word, bare] : kBare) {
        if (word == op) return bare;
    }
    return std::nullopt;
}

morvick::Expected<Step> ParseStep(std::string_view line, size_t number) {
    LineReader reader(line, number);
    Step step;
    // The first word picks the op; every branch below reads only that op's words, and the leftover
    // check after the chain catches extra ones.
    const std::string_view op = reader.Word();
    if (op == "link" || op == "goodbye") {
        step.op = op == "link" ? Op::Link : Op::Goodbye;
        // "link now" fails here because the only word allowed after link or goodbye is "sync".
        step.sync = reader.OptionalSync();
    } else if (op == "text" || op == "textsync") {
        step.op = Op::Text;
        step.sync = op == "textsync";
        // Returns early because the whole rest of the line is the text, so nothing is left over to
        // check; "text" alone gives an empty text, and outer spaces were already trimmed by
        // ParseScript.
        step.text = std::string(reader.Rest());
        return step;
    } else if (op == "fill") {
        step.op = Op::Fill;
        step.a = reader.Number("the count");
        const std::string_view ch = reader.Word();
        // The character must be exactly one byte, so "qq" and a missing word both fail.
        if (ch.size() != 1) reader.Fail("expected one character");
        step.text = std::string(ch);
        step.sync = reader.OptionalSync();
    } else if (op == "raw") {
        step.op = Op::Raw;
        step.a = reader.Number("the main code");
        step.b = reader.Number("the sub code");
        // The third word is taken as hex unless it is "sync", and only "sync" may follow the hex;
        // with a bad hex word the hex failure is the one named, even if the next word is also
        // wrong.
        std::string_view next = reader.Word();
        if (!next.empty() && next != "sync") {
            step.payload = ParseHex(reader, next);
            next = reader.Word();
        }
        if (!next.empty() && next != "sync") reader.Fail("unexpected '" + std::string(next) + "'");
        step.sync = next == "sync";
    } else if (op == "bad") {
        step.op = Op::Bad;
        step.text = std::string(reader.Word());
        // The fault name is stored even when it is not one of the three, but the step then fails.
        if (step.text != "short" && step.text != "version" && step.text != "size") {
            reader.Fail("expected short, version or size");
        }
    } else if (op == "waitfor") {
        step.op = Op::WaitFor;
        step.a = reader.Number("the main code");
        step.b = reader.Number("the sub code");
        // The count is optional and defaults to 1; "waitfor 1" still fails because the sub code is
        // missing.
        step.c = reader.Empty() ? 1 : reader.Number("the count");
    } else if (op == "wait") {
        step.op = Op::Wait;
        step.a = reader.Number("the milliseconds");
    } else if (op == "die" || op == "quitcode") {
        step.op = op == "die" ? Op::Die : Op::QuitCode;
        step.a = reader.Number("the exit code");
    } else if (op == "pingpong" || op == "flood") {
        step.op = op == "pingpong" ? Op::PingPong : Op::Flood;
        step.a = reader.Number("the count");
        step.b = reader.Number("the text size");
    } else if (const std::optional<Op> bare = BareStep(op)) {
        step.op = *bare;
    } else {
        reader.Fail("unknown step '" + std::string(op) + "'");
    }
    // Catches extra words after a complete step, for example "wait 10 20" fails with unexpected
    // '20'.
    if (!reader.Empty()) reader.Fail("unexpected '" + std::string(Trim(reader.Rest())) + "'");
    return reader.Result(std::move(step));
}

}  // namespace

morvick::Expected<std::vector<Step>> ParseScript(std::string_view text, char separator) {
    std::vector<Step> steps;
    // The number goes up for every line, blank and comment lines included, so with '\n' it matches
    // the line in the file: in "link\n\ntext" the text is step 3.
    for (size_t number = 1; !text.empty(); ++number) {
        // The loop ends only once takeLine has consumed all of the text.
        const std::string_view line = Trim(morvick::takeLine(text, separator));
        // A '#' starts a comment only at the front of a trimmed line; "link # x" is not a comment
        // and fails as an extra word.
        if (line.empty() || line.front() == '#') continue;
        morvick::Expected<Step> step = ParseStep(line, number);
        // The first failing step ends the parse; steps read before it are dropped.
        if (!step) return morvick::fail(step.error());
        steps.push_back(std::move(*step));
    }
    return steps;
}

}  // namespace fakegame
