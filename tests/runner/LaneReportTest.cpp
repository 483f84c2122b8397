/*
 * Sends a lane's outcome through its XML form and back, and compares what arrives with what was
 * sent. LaneReportXml writes the text that ReadLaneReportXml parses, so a field added to one needs
 * the other and a comparison here. The texts are chosen for what XML would change or cannot hold,
 * and the last test feeds the reader text that is not a complete lane report.
 */
#include <gtest/gtest.h>

#include "runner/LaneReport.h"

namespace {

// What a lane's child process hands back must arrive byte for byte: line ends, blanks at
// either end, markup characters and empty texts included.
TEST(LaneReportTest, OutcomeComesBackByteForByte) {
    // An XML parser turns CR LF into LF and may turn line ends and tabs in attributes into blanks,
    // so such text survives only if the writer protects it.
    const std::string awkward = "  two\r\nlines & <tags> \"quoted\"\tend  ";
    LaneOutcome outcome;
    outcome.suite.name = "Sale / north";
    StepResult step;
    step.name = "3: press Authorization";
    // The fraction .125 is exact in binary, but the number needs twelve digits, more than the six
    // that default stream formatting keeps.
    step.startMs = 123456789.125;
    step.seconds = 1.5;
    step.failures = {"first\nsecond line of one failure", awkward};
    step.error = "no reply within 1 s";
    // A missing value and an empty one are different results: the first check has no value at all,
    // the second has an empty text, and they must not merge on the way.
    step.checks = {{"reply CmdStatus", "\"Approved\"", std::nullopt, false},
                   {"field Memo", "\"\"", "", true},
                   {"receipt", "containing \"x\"", awkward, true}};
    // The second step has nothing but defaults and must still arrive as a step of its own.
    outcome.suite.steps = {step, StepResult{}};
    outcome.requests = {{0, "Authorization", 12, 100.5, 200.25, true},
                        {1, "Batch Close", 13, 300, 400, false}};
    outcome.timeline = {{150.75, {"10:00:01", "CardRead", " ", "Insert\nCard"}}};
    // The empty receipt at the end must count as a receipt, or the lists would differ in length.
    outcome.receipts = {"Line1\r\nLine2\r\n", ""};
    outcome.differences = "a/00001-reply.xml:\nPurchase: expected \"1\", got \"2\"\n";

    std::string error;
    const auto back = ReadLaneReportXml(LaneReportXml(outcome), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->suite.name, outcome.suite.name);
    ASSERT_EQ(back->suite.steps.size(), 2u);
    const StepResult& read = back->suite.steps[0];
    EXPECT_EQ(read.name, step.name);
    EXPECT_DOUBLE_EQ(read.startMs, step.startMs);
    EXPECT_DOUBLE_EQ(read.seconds, step.seconds);
    EXPECT_EQ(read.failures, step.failures);
    EXPECT_EQ(read.error, step.error);
    EXPECT_EQ(read.checks, step.checks);
    ASSERT_EQ(back->requests.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back->requests[i].step, outcome.requests[i].step);
        EXPECT_EQ(back->requests[i].button, outcome.requests[i].button);
        EXPECT_EQ(back->requests[i].trace, outcome.requests[i].trace);
        EXPECT_DOUBLE_EQ(back->requests[i].pressMs, outcome.requests[i].pressMs);
        EXPECT_DOUBLE_EQ(back->requests[i].replyMs, outcome.requests[i].replyMs);
        EXPECT_EQ(back->requests[i].replied, outcome.requests[i].replied);
    }
    ASSERT_EQ(back->timeline.size(), 1u);
    EXPECT_DOUBLE_EQ(back->timeline[0].ms, 150.75);
    EXPECT_EQ(back->timeline[0].cells, outcome.timeline[0].cells);
    EXPECT_EQ(back->receipts, outcome.receipts);
    EXPECT_EQ(back->differences, outcome.differences);
}

// Bytes XML cannot carry (a printer's ESC, other control characters, NUL, bytes that are not
// UTF-8) come back byte for byte too, in texts of every length.
TEST(LaneReportTest, BytesXmlCannotCarryComeBackByteForByte) {
    LaneOutcome outcome;
    // The length is given because the text holds a NUL, where a plain literal would end.
    const std::string bytes("\x1b!\x08BOLD\x1b@\r\n\x01\0\xff\xfe caf\xe9", 20);
    // Each prefix is a receipt of its own, from the empty one to the whole, so the text also ends
    // between CR and LF and right after each odd byte.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        outcome.receipts.push_back(bytes.substr(0, length));
    }
    outcome.suite.name = bytes;
    // EF BF BE is well-formed UTF-8 for U+FFFE, a character that XML does not allow, so a check of
    // the UTF-8 alone would let it through.
    outcome.timeline = {{1, {"\x7f", "", "\xef\xbf\xbe", "ok"}}};
    std::string error;
    const auto back = ReadLaneReportXml(LaneReportXml(outcome), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->receipts, outcome.receipts);
    EXPECT_EQ(back->suite.name, bytes);
    ASSERT_EQ(back->timeline.size(), 1u);
    EXPECT_EQ(back->timeline[0].cells, outcome.timeline[0].cells);
}

TEST(LaneReportTest, WhatIsNoLaneReportIsRefused) {
    std::string error;
    for (const std::string text : {"", "<lane>", "<testsuites/>", "not xml"}) {
        EXPECT_FALSE(ReadLaneReportXml(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    // Half of a real report must not pass for a short but complete one, as could happen when a
    // child stops while writing.
    const std::string whole = LaneReportXml(LaneOutcome{});
    EXPECT_FALSE(ReadLaneReportXml(whole.substr(0, whole.size() / 2), error));
}

}  // namespace
