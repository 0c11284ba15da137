/*
 * Tests the rule parser against the Fault constructors. Every kind's describe() output, prefixed
 * with a path, must parse back to the same description and kind. Malformed rules must fail with a
 * message that names the problem, and isLocalLocation must accept only same-server paths and
 * loopback http addresses. A rules text must skip comments and blank lines and report the number
 * of a failing line.
 */
#include "tools/testhttp/fault_rule.h"

#include <gtest/gtest.h>

namespace testhttp {
namespace {

using std::chrono::milliseconds;

TEST(FaultRuleTest, EveryFaultReadsBackFromItsDescription) {
    // Covers every FaultKind, both endless forms and a fault with both filters. The raw answer
    // holds CR, a lone LF, a backslash and bytes 0x01 and 0xff, which read back only if
    // escapeBytes keeps the answer a single word.
    std::vector<Fault> faults = {
        Fault::answerStatus(504),
        Fault::redirect(302, "http://127.0.0.1:4000/other"),
        Fault::dropAfter(300),
        Fault::stall(),
        Fault::pauseBeforeHeaders(milliseconds(250)),
        Fault::pauseMidBody(10, milliseconds(40)),
        Fault::wrongContentLength(-3),
        Fault::noContentLength(),
        Fault::ignoreRange(),
        Fault::wrongContentRange(5),
        Fault::slowBody(1000),
        Fault::endlessBody(-1),
        Fault::endlessBody(int64_t{1} << 40),
        Fault::errorPage(),
        Fault::oversizedHeader(4096).onRequest(2).forRangeStart(17),
        Fault::splitHeader(7, milliseconds(5)),
        Fault::rawAnswer("HTTP/1.1 302 Found\r\nLocation: /a\nX: \\b\x01\xff\r\n\r\n"),
    };
    for (const Fault& f : faults) {
        auto parsed = parseFaultRule("/a/b.bin " + f.describe());
        ASSERT_TRUE(parsed) << parsed.error();
        const FaultRule& rule = *parsed;
        EXPECT_EQ(rule.path, "/a/b.bin");
        EXPECT_EQ(rule.fault.describe(), f.describe());
        EXPECT_EQ(rule.fault.kind, f.kind) << f.describe();
    }
}

TEST(FaultRuleTest, RefusesBadRulesNamingTheProblem) {
    struct Case {
        const char* rule;
        const char* mentions;
    };
    // Each rule is paired with text its error must contain. In "/x raw a\\x4" only one hex digit
    // follows \x.
    for (const Case& c :
         {Case{"/x", "expected"}, Case{"x status 500", "does not start"},
          Case{"/x status", "needs a status"}, Case{"/x status 5o0", "5o0"},
          Case{"/x status 99", "not an HTTP status"}, Case{"/x redirect 200 /y", "not a redirect"},
          Case{"/x redirect 302 http://10.0.0.1/y", "this machine"},
          Case{"/x melt", "unknown fault 'melt'"}, Case{"/x stall loud", "unexpected 'loud'"},
          Case{"/x stall nth=0", "below 1"}, Case{"/x pause-headers -5", "negative"},
          Case{"/x raw", "needs the answer's bytes"}, Case{"/x raw a\\q", "bad escape"},
          Case{"/x raw a\\x4", "bad escape"}}) {
        auto parsed = parseFaultRule(c.rule);
        ASSERT_FALSE(parsed) << "accepted: " << c.rule;
        EXPECT_NE(parsed.error().find(c.mentions), std::string::npos)
            << c.rule << " -> " << parsed.error();
    }
}

TEST(FaultRuleTest, RedirectsStayOnThisMachine) {
    EXPECT_TRUE(isLocalLocation("/same/server"));
    EXPECT_TRUE(isLocalLocation("http://127.0.0.1:81/x"));
    EXPECT_TRUE(isLocalLocation("http://localhost/x"));
    EXPECT_TRUE(isLocalLocation("http://[::1]:8080/x"));
    EXPECT_FALSE(isLocalLocation("//elsewhere.example/x"));
    // Fails on the letters after the dotted digits, even though the host starts with "127.".
    EXPECT_FALSE(isLocalLocation("http://127.0.0.1.example.com/x"));
    // The '@' refuses this before the host is looked at.
    EXPECT_FALSE(isLocalLocation("http://user@192.168.1.1/x"));
    EXPECT_FALSE(isLocalLocation("https://127.0.0.1/x"));
}

TEST(FaultRuleTest, RulesFileSkipsCommentsAndNamesTheBadLine) {
    // The second rule is indented and ends in CRLF, both of which the word splitter drops.
    auto rules = parseFaultRules(
        "# faults for the demo\n\n/a status 404\n  /b drop-after 10 range-start=0\r\n");
    ASSERT_TRUE(rules) << rules.error();
    ASSERT_EQ(rules->size(), 2u);
    EXPECT_EQ(parseFaultRule("/game/sub%20dir/f.bin stall")->path, "/game/sub dir/f.bin");
    EXPECT_EQ((*rules)[1].path, "/b");
    EXPECT_EQ((*rules)[1].fault.rangeStart, 0u);
    auto bad = parseFaultRules("/a stall\n/b\n");
    ASSERT_FALSE(bad) << "accepted a rule without a fault";
    EXPECT_TRUE(bad.error().starts_with("line 2: ")) << bad.error();
}

}  // namespace
}  // namespace testhttp
