// The scenario writer, read back by the runner's own loader: what a session's presses become,
// and texts that YAML would otherwise take for its own.

#include <gtest/gtest.h>

#include <regex>

#include "cardnumber/CardNumber.h"
#include "runner/Scenario.h"
#include "runner/format/ControlNames.h"
#include "runner/format/ScenarioWriter.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"
#include "window/MemoryWindow.h"

namespace {

using Values = std::vector<std::pair<int, std::string>>;

// The window as the control table opens it.
std::vector<FieldValue> Opening() { return ReadWindowValues(MemoryWindow()); }

// The last argument tells whether the control is enabled; a typed value whose control is disabled
// by the time of the press is passed with false.
FieldValue Value(int id, std::string text, bool enabled = true) {
    return {id, std::move(text), enabled};
}

// Builds a press that got its reply. The edits, the window changes, the prompt answers and the
// volatile values stay empty for the test to fill in. Button 0 together with a request text stands
// for a send instead of a button press.
SessionPress Replied(int button, std::string status, std::string text) {
    SessionPress press;
    press.button = button;
    press.replied = true;
    press.status = std::move(status);
    press.textResponse = std::move(text);
    return press;
}

// Writes the session as YAML and reads it back with the loader, so the tests compare parsed steps
// and not the layout of the text. A text the loader refuses is thrown together with its error,
// which shows in the failure what was written. Only the first lane's steps are returned.
std::vector<Step> Load(const Session& session) {
    const std::string text = WriteScenario(session);
    ScenarioError error;
    auto scenario = LoadScenario(text, "saved.yaml", error);
    if (!scenario) throw std::runtime_error(error.Describe() + "\n" + text);
    return scenario->lanes.at(0).steps;
}

// Follows the Record Number through three presses: the sale's reply puts in 7, the void's reply
// replaces it with 8, and then 7 is typed back. Only that last change needs a set, and because 7
// came from a reply it is written as a capture, since another run would get another number.
TEST(ScenarioWriterTest, APressSetsWhatChangedBeforeItAndTakesReplyValuesFromTheirReply) {
    Session session;
    session.opening = Opening();

    // A sale with a tip; a tax amount typed, then its box cleared, so it cannot be set yet.
    SessionPress sale = Replied(IDC_AUTHORIZATION, "Approved", "APPROVED");
    // Tax Amount is disabled when the button is pressed, so the first set must leave it out: a run
    // reports an error when it is told to set a disabled field.
    sale.edited = {Value(IDC_AMOUNT, "12.34"), Value(IDC_TAX_AMOUNT, "1.00", false),
                   Value(IDC_TIP_AMOUNT, "2.00"), Value(IDC_SEND_TIP, "true")};
    // These values came from the reply and not from typing, so they update what the window is
    // known to hold without becoming a set.
    sale.changed = {Value(IDC_RECORD_NUMBER, "TG0001000007"), Value(IDC_AUTH_CODE, "123")};
    // Both values are candidates for a capture, but only RecordNo gets one: it is typed again
    // later, while the AuthCode "123" is too short to tell from a number typed by chance.
    sale.volatileValues = {{"RecordNo", "TG0001000007"}, {"AuthCode", "123"}};
    // The void sends the Record Number the sale's reply put in: nothing to set.
    SessionPress voidSale = Replied(IDC_VOID_SALE_BY_REC, "Approved", "VOIDED");
    // This makes the window differ from the sale's record number again; without it, typing that
    // number back in would change nothing and need no set.
    voidSale.changed = {Value(IDC_RECORD_NUMBER, "TG0001000008")};
    // No later press uses this number, so no capture step may follow the void's expect.
    voidSale.volatileValues = {{"RecordNo", "TG0001000008"}};
    // The sale's record number typed back in, the tax box checked again, a short code typed.
    SessionPress again = Replied(IDC_AUTHORIZATION, "Declined", "DECLINED");
    // Tax Amount has the same text as before but is enabled this time, so now it must be set.
    again.edited = {Value(IDC_TAX_AMOUNT, "1.00"), Value(IDC_SEND_TAX, "true"),
                    Value(IDC_RECORD_NUMBER, "TG0001000007"), Value(IDC_INVOICE_NO, "123")};
    session.presses = {sale, voidSale, again};

    const std::vector<Step> steps = Load(session);
    // The steps are set, press, expect and capture for the sale, press and expect for the void,
    // then set, press and expect for the last sale.
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[0].kind, Step::Kind::Set);
    // Send Tip comes first although it was edited last: Tip Amount can be set only once it is
    // enabled, so check boxes go before the texts that depend on them.
    EXPECT_EQ(steps[0].values,
              (Values{{IDC_SEND_TIP, "true"}, {IDC_AMOUNT, "12.34"}, {IDC_TIP_AMOUNT, "2.00"}}));
    EXPECT_EQ(steps[1].button, IDC_AUTHORIZATION);
    EXPECT_EQ(steps[2].kind, Step::Kind::Expect);
    EXPECT_EQ(steps[3].kind, Step::Kind::Capture);
    EXPECT_EQ(steps[3].captures,
              (std::vector<std::pair<std::string, std::string>>{{"RecordNo_1", "RecordNo"}}));
    EXPECT_EQ(steps[4].button, IDC_VOID_SALE_BY_REC);
    EXPECT_EQ(steps[5].kind, Step::Kind::Expect);
    // The Invoice No stays the literal "123" although it equals the first reply's AuthCode, while
    // the record number becomes a reference to the capture made in step 3.
    EXPECT_EQ(steps[6].values, (Values{{IDC_SEND_TAX, "true"},
                                       {IDC_INVOICE_NO, "123"},
                                       {IDC_TAX_AMOUNT, "1.00"},
                                       {IDC_RECORD_NUMBER, "${RecordNo_1}"}}));
    EXPECT_EQ(steps[7].button, IDC_AUTHORIZATION);
    // An answered press is checked for its status first and its text response second.
    ASSERT_EQ(steps[8].reply.size(), 2u);
    EXPECT_EQ(steps[8].reply[0].first, "CmdStatus");
    EXPECT_EQ(steps[8].reply[0].second.value, "Declined");
}

// A press that opens a prompt must carry the answers inside its own step, because the request is
// not sent until the prompt is closed.
TEST(ScenarioWriterTest, PromptsAreAnsweredAndSharedCaptionsNamedByTheirId) {
    Session session;
    session.opening = Opening();
    SessionPress terms = Replied(IDC_ACCEPT_TERMS, "Success", "Accepted");
    // The line break inside the answer has to survive the round trip as carriage return and line
    // feed.
    terms.answer = {{IDC_ACCEPT_TERMS_TEXT, "I agree\r\nto pay"}, {IDC_ACCEPT_TERMS_TIMEOUT, "45"}};
    SessionPress question = Replied(IDC_GET_ANSWER, "Success", "YES");
    question.answer = {{IDC_ANSWER_SETUP_QUESTION, "Receipt?"},
                       {IDC_ANSWER_SETUP_ANSWER1, "YES"},
                       {IDC_ANSWER_SETUP_ANSWER2, "NO"},
                       {IDC_ANSWER_SETUP_TIMEOUT, "30"}};
    SessionPress handOver;  // the line item through the shared block: no request, no reply
    handOver.button = IDC_LINE_ITEM_DISPLAY_SHM;
    session.presses = {terms, question, handOver};

    const std::vector<Step> steps = Load(session);
    // The two answered presses give a press and an expect each; the hand-over has no reply to
    // check and gives a press only.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].answer, terms.answer);
    EXPECT_EQ(steps[2].answer, question.answer);
    EXPECT_EQ(steps[4].button, IDC_LINE_ITEM_DISPLAY_SHM);
}

// Every control a scenario can name comes back from the name the writer gives it.
TEST(ScenarioWriterTest, EveryControlIsNamedSoTheLoaderFindsItAgain) {
    for (const ControlSpec& spec : ConsoleControls()) {
        const NameUse use = spec.kind == ControlKind::PushButton ? NameUse::Button : NameUse::Field;
        // Controls that are neither push buttons nor hold a value cannot be named in a scenario.
        if (use == NameUse::Field && !IsValueKind(spec.kind)) continue;
        const std::string name = ScenarioName(spec.id, use);
        // Looking the name up for the same use must give this very id, so a name shared by two
        // controls of one use would fail here for at least one of them.
        EXPECT_EQ(FindControlByName(name, use), spec.id) << name;
        EXPECT_EQ(name.find('\n'), std::string::npos) << name;
    }
    // A caption that does not single out one button is replaced by "#" and the control's id.
    EXPECT_EQ(ScenarioName(IDC_LINE_ITEM_DISPLAY_SHM, NameUse::Button), "#1206");
    EXPECT_EQ(ScenarioName(IDC_LINE_ITEM_TEXT, NameUse::Field),
              "Free Form Use '&#xA;' between lines for Multi-line");
}

// One text and what the loader makes of it. The two differ only where the text contains "${",
// which the writer has to escape.
struct TextCase {
    const char* name;
    std::string text;
    std::string loaded;  // what a set: or a check holds once read (the runner fills captures)
};

class WrittenTextTest : public testing::TestWithParam<TextCase> {};

// A text goes through a set:, a check and a send: exactly: quotes, escapes, line ends and
// blanks that start a line, and what YAML would read as something else unquoted.
TEST_P(WrittenTextTest, ComesBackAsItWent) {
    // The same text is used three times: as a typed Greeting, as the reply's status and as the
    // bytes of a send.
    const TextCase& c = GetParam();
    Session session;
    session.opening = Opening();
    SessionPress press = Replied(IDC_BEGIN_TICKET, c.text, "Ticket started");
    press.edited = {Value(IDC_GREETING, c.text)};
    SessionPress send = Replied(0, "Success", "Ticket started");
    send.request = c.text;
    session.presses = {press, send};

    const std::vector<Step> steps = Load(session);
    // The steps are set, press and expect for the button, then send and expect for the request.
    ASSERT_EQ(steps.size(), 5u);
    // The loader keeps the escape and the runner resolves it later, so "${record}" is still
    // "$${record}" here.
    EXPECT_EQ(steps[0].values, (Values{{IDC_GREETING, c.loaded}}));
    EXPECT_EQ(steps[2].reply.at(0).second.kind, ValueCheck::Kind::Equals);
    EXPECT_EQ(steps[2].reply.at(0).second.value, c.loaded);
    EXPECT_EQ(steps[3].kind, Step::Kind::Send);
    EXPECT_EQ(steps[3].request, c.text);  // no capture is filled into a send
}

// In the last case each "${" gains one dollar sign, so "$${x}" is written as "$$${x}" and a run
// turns it back into "$${x}". The control characters are given with their length of 6. The UTF-8
// literal is split because an "e" right after \x9f would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenTextTest,
    testing::Values(
        TextCase{"QuotesAndBackslashes", "say \"hi\" \\ \\n", "say \"hi\" \\ \\n"},
        TextCase{"YamlWords", "true", "true"}, TextCase{"Null", "~", "~"},
        TextCase{"Comment", "a # b: c - d", "a # b: c - d"},
        TextCase{"ControlCharacters", std::string("a\tb\x01\x7f\x1b", 6),
                 std::string("a\tb\x01\x7f\x1b", 6)},
        TextCase{"Utf8",
                 "Gr\xc3\xbc\xc3\x9f"
                 "e \xe2\x82\xac",
                 "Gr\xc3\xbc\xc3\x9f"
                 "e \xe2\x82\xac"},
        TextCase{"RequestLines",
                 "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n   three blanks\r\n\r\n"
                 "  \r\n</TStream>\r\n",
                 "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n   three blanks\r\n\r\n"
                 "  \r\n</TStream>\r\n"},
        TextCase{"LoneLineFeeds", " a\n b\n", " a\n b\n"}, TextCase{"Blanks", "  ", "  "},
        TextCase{"CaptureLookalike", "${record} and $${x}", "$${record} and $$${x}"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Each run of digits becomes [0-9]+ and the rest of the text is escaped, so "1.00" turns into
// [0-9]+\.[0-9]+ and still matches "10.00". The pattern needs its ^ and $ because the runner
// searches for it anywhere in the text.
TEST(ScenarioWriterTest, ATextResponseWithDigitsIsExpectedWithAnyDigits) {
    struct Case {
        // No value means the reply had no text response at all, which is checked as absent and not
        // as an empty text.
        std::optional<std::string> text;
        ValueCheck::Kind kind;
        std::string value;
        std::string matches;  // another run's text the check holds for
    };
    const Case cases[] = {
        {"APPROVED", ValueCheck::Kind::Equals, "APPROVED", ""},
        {"Batch 12 closed", ValueCheck::Kind::Regex, "^Batch [0-9]+ closed$", "Batch 3 closed"},
        {"Paid 1.00 (of 2.00) [ok]?", ValueCheck::Kind::Regex,
         "^Paid [0-9]+\\.[0-9]+ \\(of [0-9]+\\.[0-9]+\\) \\[ok\\]\\?$",
         "Paid 10.00 (of 2.50) [ok]?"},
        {"Line 1\n$2{x}", ValueCheck::Kind::Regex, "^Line [0-9]+\\x0A\\$[0-9]+\\{x\\}$",
         "Line 9\n$1{x}"},
        {std::nullopt, ValueCheck::Kind::Absent, "", ""},
    };
    for (const Case& c : cases) {
        Session session;
        SessionPress press = Replied(IDC_BATCH_CLOSE, "Success", "");
        // Set apart from the helper, which takes a plain string and so cannot express a missing
        // text response.
        press.textResponse = c.text;
        session.presses = {press};
        const std::vector<Step> steps = Load(session);
        // Nothing was edited, so there is no set step, only the press and its expect.
        ASSERT_EQ(steps.size(), 2u);
        const ValueCheck& check = steps[1].reply.at(1).second;
        EXPECT_EQ(steps[1].reply.at(1).first, "TextResponse");
        EXPECT_EQ(check.kind, c.kind) << c.value;
        EXPECT_EQ(check.value, c.value);
        if (c.kind == ValueCheck::Kind::Regex) {
            // The same pattern in ECMAScript syntax, which takes these escapes alike.
            EXPECT_TRUE(std::regex_search(c.matches, std::regex(c.value))) << c.value;
            // The pattern must also hold for the text it was made from, or replaying the recorded
            // session would fail.
            EXPECT_TRUE(std::regex_search(*c.text, std::regex(c.value))) << c.value;
        }
    }
}

// Puts a card number into each kind of text a session carries, with and without blanks: name,
// comment, status text, edits, prompt answer and request.
TEST(ScenarioWriterTest, NoCardNumberIsWrittenInTheClear) {
    const std::string card = "4111 1111 1111 1111";
    Session session;
    session.name = "session " + card;
    session.comment = "for " + card;
    session.opening = Opening();
    SessionPress terms = Replied(IDC_ACCEPT_TERMS, "Success", "card " + card);
    terms.edited = {Value(IDC_GREETING, card), Value(IDC_USE_LAST_CARD_ID, "4111111111111111")};
    terms.answer = {{IDC_ACCEPT_TERMS_TEXT, "pay with " + card}};
    SessionPress send = Replied(0, "Success", "ok");
    send.request = "<TStream><AcctNo>4111111111111111</AcctNo></TStream>";
    session.presses = {terms, send};

    const std::string text = WriteScenario(session);
    // Searches the whole written text, which is the only check here on the name, the comment and
    // the text response.
    EXPECT_FALSE(cardnumber::Find(text)) << text;
    const std::vector<Step> steps = Load(session);
    // Masking keeps the last four digits, the blanks and the length, so 16 digits become 12 stars
    // and 1111.
    EXPECT_EQ(steps[0].values, (Values{{IDC_GREETING, "**** **** **** 1111"},
                                       {IDC_USE_LAST_CARD_ID, "************1111"}}));
    EXPECT_EQ(steps[1].answer.at(IDC_ACCEPT_TERMS_TEXT), "pay with **** **** **** 1111");
    EXPECT_EQ(steps[3].request, "<TStream><AcctNo>************1111</AcctNo></TStream>");
}

}  // namespace
