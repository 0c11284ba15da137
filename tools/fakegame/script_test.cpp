/*
 * Checks ParseScript on a file-style script that uses every kind of step and on the ';' form with
 * loose spacing, then checks that failures name the step number and quote the step, and which
 * fault is named when a step has several.
 */
#include "tools/fakegame/script.h"

#include <gtest/gtest.h>

namespace fakegame {
namespace {

// The comment line is skipped, so its 17 other lines give steps 0 to 16 in order.
TEST(Script, ReadsEveryStepFromAFile) {
    const morvick::Expected<std::vector<Step>> parsed = ParseScript(
        "# start\n"
        "link\n"
        "waitfor 2 101\n"
        "text hello  world\n"
        "textsync {\"tag\":\"ready\"}\n"
        "text\n"
        "fill 2000 q sync\n"
        "raw 7 8 00ff sync\n"
        "raw 9 10\n"
        "bad size\n"
        "waitfor 4 100 3\n"
        "wait 50\n"
        "quitcode 7\n"
        "quitgoodbye\n"
        "stay\n"
        "unwindow\n"
        "goodbye sync\n"
        "die 3\n",
        '\n');
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const std::vector<Step>& steps = *parsed;
    ASSERT_EQ(steps.size(), 17u);
    EXPECT_EQ(steps[0].op, Op::Link);
    EXPECT_FALSE(steps[0].sync);
    EXPECT_EQ(steps[1].op, Op::WaitFor);
    EXPECT_EQ(steps[1].a, 2);
    EXPECT_EQ(steps[1].b, 101);
    // With no count given, waitfor counts one message.
    EXPECT_EQ(steps[1].c, 1);
    // Only the single space after the op is dropped; the double space inside the text stays.
    EXPECT_EQ(steps[2].text, "hello  world");
    EXPECT_FALSE(steps[2].sync);
    EXPECT_EQ(steps[3].text, "{\"tag\":\"ready\"}");
    EXPECT_TRUE(steps[3].sync);
    EXPECT_EQ(steps[4].op, Op::Text);
    // A bare "text" gives an empty text rather than a failure.
    EXPECT_EQ(steps[4].text, "");
    EXPECT_EQ(steps[5].op, Op::Fill);
    EXPECT_EQ(steps[5].a, 2000);
    EXPECT_EQ(steps[5].text, "q");
    EXPECT_TRUE(steps[5].sync);
    EXPECT_EQ(steps[6].payload, (std::vector<uint8_t>{0x00, 0xff}));
    EXPECT_TRUE(steps[6].sync);
    // Without hex digits a raw step has an empty payload.
    EXPECT_TRUE(steps[7].payload.empty());
    EXPECT_FALSE(steps[7].sync);
    EXPECT_EQ(steps[8].text, "size");
    EXPECT_EQ(steps[9].c, 3);
    EXPECT_EQ(steps[10].a, 50);
    EXPECT_EQ(steps[11].op, Op::QuitCode);
    EXPECT_EQ(steps[11].a, 7);
    EXPECT_EQ(steps[12].op, Op::QuitGoodbye);
    EXPECT_EQ(steps[13].op, Op::Stay);
    EXPECT_EQ(steps[14].op, Op::Unwindow);
    EXPECT_EQ(steps[15].op, Op::Goodbye);
    EXPECT_TRUE(steps[15].sync);
    EXPECT_EQ(steps[16].op, Op::Die);
    EXPECT_EQ(steps[16].a, 3);
}

// " text hi " is trimmed on both sides by ParseScript, so its text is "hi".
TEST(Script, CommandLineStepsAreSeparatedBySemicolons) {
    const morvick::Expected<std::vector<Step>> parsed =
        ParseScript("link;waitfor 2 101; text hi ;die 4;pingpong 100 64;flood 5 9", ';');
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const std::vector<Step>& steps = *parsed;
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[2].text, "hi");
    EXPECT_EQ(steps[3].a, 4);
    EXPECT_EQ(steps[4].op, Op::PingPong);
    EXPECT_EQ(steps[4].a, 100);
    EXPECT_EQ(steps[4].b, 64);
    EXPECT_EQ(steps[5].op, Op::Flood);
}

// Each bad line follows a good "link", so the message must say step 2 and quote the line; the list
// covers an unknown op, a wrong extra word, a bad or missing number, two characters for one, odd
// and bad hex, an unknown fault name and a number with a unit.
TEST(Script, ErrorsNameTheStep) {
    const char* bad[] = {"jump",        "link now",   "fill x q",     "fill 3 qq",
                         "raw 1 2 abc", "raw 1 2 zz", "bad other",    "waitfor 1",
                         "die",         "wait 10ms",  "goodbye later"};
    for (const char* line : bad) {
        const morvick::Expected<std::vector<Step>> steps =
            ParseScript(std::string("link\n") + line, '\n');
        if (steps.ok()) {
            ADD_FAILURE() << "accepted '" << line << "'";
            continue;
        }
        EXPECT_NE(steps.error().find("step 2"), std::string::npos) << steps.error();
        EXPECT_NE(steps.error().find(line), std::string::npos) << steps.error();
    }
}

TEST(Script, TheFirstFaultOfAStepIsTheOneNamed) {
    // "x" is no count and "qq" no single character: the count is read first.
    EXPECT_EQ(ParseScript("fill x qq", '\n').error(),
              "fakegame: expected a number for the count in step 1 'fill x qq'");
    // Odd and bad hex digits alike stop the payload where they are found.
    EXPECT_EQ(ParseScript("link;raw 1 2 a", ';').error(),
              "fakegame: odd number of hex digits in step 2 'raw 1 2 a'");
    // Both "0g00" and "later" are wrong, but the hex fault is met first, so it is the one named.
    EXPECT_EQ(ParseScript("raw 1 2 0g00 later", '\n').error(),
              "fakegame: bad hex digits in step 1 'raw 1 2 0g00 later'");
}

}  // namespace
}  // namespace fakegame
