/*
 * Builds Fault values and checks their arguments, decides whether a fault applies to a request,
 * and turns a fault into the one-line text that fault rules read back. Each named constructor
 * starts from make, which sets only the kind, then fills the fields that kind uses and throws
 * std::invalid_argument for values it refuses. onRequest and forRangeStart return changed copies,
 * so the two filters can follow any constructor, and appliesTo checks them against a request and
 * its per-path number. describe writes the kind's word, its arguments and then the filters, and
 * escapeBytes and unescapeBytes carry a raw answer through that form as a single word.
 */
#include "tools/testhttp/fault.h"

#include <stdexcept>
#include <utility>

namespace testhttp {

namespace {

// Every other field keeps its default, so a fault carries only the values its kind sets.
Fault make(FaultKind kind) {
    Fault f;
    f.kind = kind;
    return f;
}

// A fault of the kind with one of its fields set.
template <class Field, class V>
Fault make(FaultKind kind, Field Fault::*field, V value) {
    Fault f = make(kind);
    f.*field = std::move(value);
    return f;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

}  // namespace

bool isLocalLocation(std::string_view location) {
    // A path such as "/x" stays on this server, but "//host/x" names another host by its
    // authority, so it is refused.
    if (location.starts_with("/")) return !location.starts_with("//");
    if (!location.starts_with("http://")) return false;
    std::string_view rest = location.substr(7);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // A bracketed IPv6 host keeps its brackets through ']' so it can equal "[::1]"; with no ']',
    // npos + 1 wraps to 0 and the empty host fails. Any other host ends at a port colon, so
    // "localhost:81" gives "localhost".
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return isLoopbackHost(host);
}

Fault Fault::answerStatus(int status) {
    // Only codes 100 through 599 pass; 99 or 600 throw.
    if (status < 100 || status > 599)
        throw std::invalid_argument("status " + std::to_string(status) + " is not an HTTP status");
    return make(FaultKind::Status, &Fault::status, status);
}

Fault Fault::redirect(int status, std::string location) {
    // Only the five redirect codes pass, and the target must also pass isLocalLocation, so no
    // fault can send a client off this machine.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        throw std::invalid_argument("status " + std::to_string(status) + " is not a redirect");
    if (!isLocalLocation(location))
        throw std::invalid_argument("redirect target '" + location +
                                    "' is neither a path nor an http address on this machine");
    Fault f = make(FaultKind::Redirect);
    f.status = status;
    f.location = std::move(location);
    return f;
}

Fault Fault::dropAfter(uint64_t bodyBytes) {
    return make(FaultKind::DropAfter, &Fault::bytes, bodyBytes);
}

Fault Fault::stall() {
    return make(FaultKind::Stall);
}

Fault Fault::pauseBeforeHeaders(std::chrono::milliseconds pause) {
    // Zero is allowed here; only a negative pause throws.
    if (pause.count() < 0) throw std::invalid_argument("a pause cannot be negative");
    return make(FaultKind::PauseBeforeHeaders, &Fault::pause, pause);
}

Fault Fault::pauseMidBody(uint64_t bodyBytes, std::chrono::milliseconds pause) {
    if (pause.count() < 0) throw std::invalid_argument("a pause cannot be negative");
    Fault f = make(FaultKind::PauseMidBody);
    f.bytes = bodyBytes;
    f.pause = pause;
    return f;
}

Fault Fault::wrongContentLength(int64_t delta) {
    // A zero delta would announce the true length, so it is refused. The sign is kept, so -6
    // announces six bytes fewer than the body.
    if (delta == 0) throw std::invalid_argument("a wrong Content-Length needs a non-zero delta");
    return make(FaultKind::WrongContentLength, &Fault::delta, delta);
}

Fault Fault::noContentLength() {
    return make(FaultKind::NoContentLength);
}

Fault Fault::ignoreRange() {
    return make(FaultKind::IgnoreRange);
}

Fault Fault::wrongContentRange(int64_t shift) {
    // As with Content-Length, a shift of zero would be the correct range and is refused.
    if (shift == 0) throw std::invalid_argument("a wrong Content-Range needs a non-zero shift");
    return make(FaultKind::WrongContentRange, &Fault::delta, shift);
}

Fault Fault::slowBody(uint64_t bytesPerSecond) {
    // The rate must be at least 1 byte per second.
    if (bytesPerSecond == 0) throw std::invalid_argument("a slow body needs at least 1 byte/s");
    return make(FaultKind::SlowBody, &Fault::bytes, bytesPerSecond);
}

Fault Fault::errorPage() {
    return make(FaultKind::ErrorPage);
}

Fault Fault::oversizedHeader(uint64_t headerBytes) {
    return make(FaultKind::OversizedHeader, &Fault::bytes, headerBytes);
}

Fault Fault::splitHeader(uint64_t pieceBytes, std::chrono::milliseconds pause) {
    // A piece needs at least one byte, and the pause between pieces cannot be negative.
    if (pieceBytes == 0) throw std::invalid_argument("a header piece needs at least one byte");
    if (pause.count() < 0) throw std::invalid_argument("a pause cannot be negative");
    Fault f = make(FaultKind::SplitHeader);
    f.bytes = pieceBytes;
    f.pause = pause;
    return f;
}

Fault Fault::rawAnswer(std::string bytes) {
    // Only an empty answer is refused; the bytes are not checked for HTTP form.
    if (bytes.empty()) throw std::invalid_argument("a raw answer needs at least one byte");
    return make(FaultKind::RawAnswer, &Fault::raw, std::move(bytes));
}

Fault Fault::endlessBody(int64_t announced) {
    // Every negative length is stored as -1, so describe gives "endless -1" for any unannounced
    // length and the rule reads back the same.
    return make(FaultKind::EndlessBody, &Fault::delta, announced < 0 ? -1 : announced);
}

std::string escapeBytes(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // Through unsigned char, bytes from 0x80 up compare as 128..255 rather than as negative
        // signed chars.
        auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == ' ') {
            out += "\\s";
        } else if (u < 0x21 || u > 0x7e) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses escapeBytes. It also takes uppercase hex, so "\xFF" and "\xff" give the same byte. A
// trailing lone backslash, an unknown escape letter or a short \x throws with the whole text.
std::string unescapeBytes(std::string_view text) {
    // Gives the hex digit's value, 0 to 15; any other character throws.
    auto hex = [&](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("bad escape in '" + std::string(text) + "'");
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            throw std::invalid_argument("bad escape in '" + std::string(text) + "'");
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 's':
                out += ' ';
                break;
            case 'x':
                // Two characters must follow the 'x' at i, so i + 2 must be a valid index; "a\x4"
                // fails here.
                if (i + 2 >= text.size())
                    throw std::invalid_argument("bad escape in '" + std::string(text) + "'");
                out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
                // Step over both hex digits; the loop's own ++i then moves past the second.
                i += 2;
                break;
            default:
                throw std::invalid_argument("bad escape in '" + std::string(text) + "'");
        }
    }
    return out;
}

Fault Fault::onRequest(int n) const {
    // nth 0 means every request, so an explicit number must be 1 or more. The copy leaves this
    // fault unchanged.
    if (n < 1) throw std::invalid_argument("request number " + std::to_string(n) + " is below 1");
    Fault f = *this;
    f.nth = n;
    return f;
}

Fault Fault::forRangeStart(uint64_t first) const {
    // Any value is accepted, including 0; the optional tells a range start of 0 apart from no
    // filter.
    Fault f = *this;
    f.rangeStart = first;
    return f;
}

bool Fault::appliesTo(const Request& req, int number) const {
    // nth 0 matches every number. A set rangeStart matches only a request that has a range whose
    // first byte equals it, so rangeStart 4 matches bytes=4-29 but neither bytes=14-29 nor a
    // request with no range.
    if (nth != 0 && number != nth) return false;
    if (rangeStart && !(req.range && req.range->first == rangeStart)) return false;
    return true;
}

std::string Fault::describe() const {
    std::string s;
    // Each kind's word and arguments are the ones the rule parser expects, in the same order, so
    // "/p " + describe() parses back to the same description. A positive delta gets an explicit
    // '+', as in "content-length +10", which the parser's number reader strips.
    switch (kind) {
        case FaultKind::Status:
            s = "status " + std::to_string(status);
            break;
        case FaultKind::Redirect:
            s = "redirect " + std::to_string(status) + " " + location;
            break;
        case FaultKind::DropAfter:
            s = "drop-after " + std::to_string(bytes);
            break;
        case FaultKind::Stall:
            s = "stall";
            break;
        case FaultKind::PauseBeforeHeaders:
            s = "pause-headers " + std::to_string(pause.count());
            break;
        case FaultKind::PauseMidBody:
            s = "pause-body " + std::to_string(bytes) + " " + std::to_string(pause.count());
            break;
        case FaultKind::WrongContentLength:
            s = "content-length " + std::string(delta > 0 ? "+" : "") + std::to_string(delta);
            break;
        case FaultKind::NoContentLength:
            s = "no-content-length";
            break;
        case FaultKind::IgnoreRange:
            s = "ignore-range";
            break;
        case FaultKind::WrongContentRange:
            s = "content-range " + std::string(delta > 0 ? "+" : "") + std::to_string(delta);
            break;
        case FaultKind::SlowBody:
            s = "slow " + std::to_string(bytes);
            break;
        case FaultKind::ErrorPage:
            s = "error-page";
            break;
        case FaultKind::OversizedHeader:
            s = "big-header " + std::to_string(bytes);
            break;
        case FaultKind::SplitHeader:
            s = "split-header " + std::to_string(bytes) + " " + std::to_string(pause.count());
            break;
        case FaultKind::RawAnswer:
            s = "raw " + escapeBytes(raw);
            break;
        case FaultKind::EndlessBody:
            s = "endless " + std::to_string(delta);
            break;
    }
    // Filters come last as key=value words, the only place the parser accepts them.
    if (nth != 0) s += " nth=" + std::to_string(nth);
    if (rangeStart) s += " range-start=" + std::to_string(*rangeStart);
    return s;
}

}  // namespace testhttp
