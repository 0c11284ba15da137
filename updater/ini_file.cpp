/*
 * Reads and rewrites INI files line by line without keeping a parsed model: each call scans the
 * file's lines from the start, tracking the current section with SectionOf and splitting key lines
 * with KeyOf. GetProfileString returns the first matching key in any matching section.
 * WriteProfileStrings checks every value with ReadsBack before reading the file, applies SetValue
 * to the lines in the given order, and writes them back with CRLF endings through
 * WriteFileAtomically.
 */
#include "updater/ini_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "updater/atomic_file.h"

namespace haldor {
namespace {

std::string Trim(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r");
    // An empty or all-blank text gives an empty string.
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    // A missing file leaves the stream failed and gives no lines, which is how a missing file
    // yields the default and a write creates the file.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Stripping the CR lets LF and CRLF files parse alike; a last line without a newline is
        // still returned by getline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[name]" line, or nothing for any other line.
bool SectionOf(const std::string& line, std::string* name) {
    std::string t = Trim(line);
    // Text after the first "]" is ignored, so "[a] x" names section "a".
    if (t.size() < 2 || t.front() != '[') return false;
    auto close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyOf(const std::string& line, std::string* key, std::string* value) {
    // Splits at the first "=", so a value may itself contain "="; a line without one is not a key.
    auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(line.substr(0, eq));
    *value = Trim(line.substr(eq + 1));
    return true;
}

// Cuts a UTF-8 text to at most `chars` characters.
std::string Truncate(const std::string& text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) are skipped, so only lead bytes count. For a text of three
        // 3-byte characters and chars = 2, lead bytes sit at 0, 3 and 6; at i = 6 the count is 2,
        // so the first 6 bytes are returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == chars) return text.substr(0, i);
        ++count;
    }
    return text;
}

std::string Unquote(const std::string& value) {
    // Only a matching pair of the same quote is stripped; a lone quote character stays.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool TrimmedAlready(const std::string& text) {
    return Trim(text) == text;
}

bool ReadsBack(const std::string& section, const std::string& key, const std::string& value) {
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        return false;
    if (section.empty() || !TrimmedAlready(section) || section.find(']') != std::string::npos)
        return false;
    if (key.empty() || !TrimmedAlready(key) || key.find('=') != std::string::npos ||
        key.front() == '[')
        return false;
    // The value must equal both its trimmed and its unquoted form, so GetProfileString returns it
    // unchanged; a key starting with "[" would parse as a section header, and "]" in a section
    // would end its name early.
    return TrimmedAlready(value) && Unquote(value) == value;
}

// Sets the key in the lines, adding the section and the key when missing.
void SetValue(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& value) {
    std::string current;
    bool in_section = false;
    bool done = false;
    // Index just after the last non-blank line of the matching section, so an added key lands
    // before blank lines that separate it from the next section.
    std::ptrdiff_t section_end = -1;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        if (SectionOf(lines[i], &current)) {
            // Only the first matching section is edited; the scan stops at the next header.
            if (in_section) break;
            in_section = SameName(current, section);
            if (in_section) section_end = static_cast<std::ptrdiff_t>(i) + 1;
            continue;
        }
        if (!in_section) continue;
        std::string k, v;
        if (KeyOf(lines[i], &k, &v) && SameName(k, key)) {
            // The line is rebuilt from the existing key spelling, dropping the original blanks
            // around "=".
            lines[i] = k + "=" + value;
            done = true;
        } else if (!Trim(lines[i]).empty()) {
            section_end = static_cast<std::ptrdiff_t>(i) + 1;
        }
    }
    if (!done) {
        if (section_end < 0) {
            // With no matching section, the section and key are appended at the end.
            lines.push_back("[" + section + "]");
            lines.push_back(key + "=" + value);
        } else {
            lines.insert(lines.begin() + section_end, key + "=" + value);
        }
    }
}

}  // namespace

std::string GetProfileString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& fallback,
                             std::size_t buffer_chars) {
    // Guards buffer_chars - 1 below, which would wrap around for zero.
    if (buffer_chars == 0) return "";
    std::string current;
    bool in_section = false;
    for (const auto& line : ReadLines(path)) {
        if (SectionOf(line, &current)) {
            // A later header with the same name re-enters the section, so the first match in file
            // order wins, even in a repeated section.
            in_section = SameName(current, section);
            continue;
        }
        std::string k, v;
        if (in_section && KeyOf(line, &k, &v) && SameName(k, key))
            return Truncate(Unquote(v), buffer_chars - 1);
    }
    // The fallback is trimmed and cut like a stored value.
    return Truncate(Trim(fallback), buffer_chars - 1);
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    return WriteProfileStrings(path, {{section, key, value}}).ok();
}

morvick::Expected<void> WriteProfileStrings(const std::string& path,
                                            const std::vector<ProfileValue>& values) {
    for (const auto& v : values) {
        // Every value is checked before the file is read, so a refusal leaves the file untouched.
        if (!ReadsBack(v.section, v.key, v.value))
            return morvick::fail("refused [" + v.section + "] " + v.key + " for " + path +
                                 ": the value would not read back as given");
    }
    std::vector<std::string> lines = ReadLines(path);
    for (const auto& v : values) SetValue(lines, v.section, v.key, v.value);
    std::ostringstream out;
    for (const auto& line : lines) out << line << "\r\n";
    return WriteFileAtomically(path, out.str());
}

}  // namespace haldor
