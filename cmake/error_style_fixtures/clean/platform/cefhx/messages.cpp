// Every allowed way in a row of Expected: a throw only in words, strings and comments.
#include "platform/shared/expected.h"

namespace cefhx {

/* A failure here does not throw std::runtime_error,
   it answers: morvick::Expected<int> parse(text) */
morvick::Expected<int> parse(const char* text) {
    if (text == nullptr) throw std::logic_error("no text");  // a broken invariant
    if (*text == '"') throw MalformedMessage("field \"quoted\" is not a number");
    const char* script = "try { throw new Error('x'); } catch (e) {}";
    const char* raw = R"JS(
        throw new TypeError("no page function");
    )JS";
    const char c = '\'';
    return morvick::fail(std::string("cannot throw ") + script + raw + c);
}

auto later = []() -> morvick::Expected<void> { return {}; };

}  // namespace cefhx
