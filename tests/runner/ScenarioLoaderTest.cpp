/*
 * Loads scenario texts and checks the steps, names and control ids that come out, or the file,
 * line, column and message of the error. LoadScenario takes the text and the file's path apart:
 * the path goes into errors and is the base for the files that a scenario names. Two tests run
 * over tables of cases, one for the encodings of a file and one for mistakes in it; the others
 * load a text and look into its lanes and steps. Lines and columns count from 1, so an edit to a
 * scenario text can move the positions expected below it.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/CommandRunner.h"
#include "runner/format/ControlNames.h"
#include "runner/Scenario.h"
#include "window/ControlIds.h"

namespace {

// One scenario in each form a tester's editor may save it: the same steps, the same text
// (UTF-8 inside), and errors at the same line and column.
struct EncodingCase {
    const char* form;
    // A plain function pointer is enough, because the lambdas in the table below capture nothing.
    std::string (*encode)(const std::string& utf8);
};

// Puts the byte order mark first and then writes each character as one 16-bit unit. The input must
// be well-formed UTF-8 of at most three bytes per character, as there is no branch for surrogate
// pairs.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The loop has no step of its own: each branch moves i past the bytes it has used.
    for (std::size_t i = 0; i < utf8.size();) {  // the scenario's letters are all below U+0800
        unsigned code = static_cast<unsigned char>(utf8[i]);
        if (code >= 0xE0) {
            code = (code & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
            i += 3;
        } else if (code >= 0xC0) {
            // C3 A9 gives 3 << 6 | 0x29 = 0xE9, the code of é.
            code = (code & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            ++i;
        }
        const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
        // Braces make a string of these two characters; parentheses would ask for a count and a
        // fill character. U+03A9 is written as 03 A9 in big endian and A9 03 in little endian.
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// Expects line ends of LF alone, since a CR already there would be doubled.
std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Holds no state; it only ties the table of encodings to the test.
class ScenarioEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(ScenarioEncodingTest, ReadsAsTheSameScenario) {
    // Letters beyond ASCII stand both in the name and in a checked value, so a wrong decoding
    // cannot pass unseen.
    const std::string good =
        "scenario: Caf\xC3\xA9 \xCE\xA9\nsteps:\n  - set: { Amount: \"1.00\" }\n"
        "  - press: Server Version\n  - expect: { text_response: \"\xC3\xA9\" }\n";
    ScenarioError error;
    const auto scenario = LoadScenario(GetParam().encode(good), "s.yaml", error);
    ASSERT_TRUE(scenario) << GetParam().form << ": " << error.Describe();
    EXPECT_EQ(scenario->name, "Caf\xC3\xA9 \xCE\xA9") << GetParam().form;
    ASSERT_EQ(scenario->lanes.size(), 1u);
    EXPECT_EQ(scenario->lanes[0].steps.size(), 3u) << GetParam().form;

    const std::string bad = "steps:\n  - set: { Amount: \"1.00\" }\n  - press: Begin Tickt\n";
    EXPECT_FALSE(LoadScenario(GetParam().encode(bad), "s.yaml", error));
    EXPECT_EQ(error.line, 3) << GetParam().form << ": " << error.Describe();
    EXPECT_EQ(error.column, 12) << GetParam().form << ": " << error.Describe();
}

// Where both apply, CrLf runs before Utf16: it works on single bytes, and a lone CR byte put into
// UTF-16 text would break its pairs.
INSTANTIATE_TEST_SUITE_P(
    Forms, ScenarioEncodingTest,
    testing::Values(
        EncodingCase{"UTF-8", [](const std::string& t) { return t; }},
        EncodingCase{"UTF-8, CR LF", [](const std::string& t) { return CrLf(t); }},
        EncodingCase{"UTF-8 with BOM", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
        EncodingCase{"UTF-8 with BOM, CR LF",
                     [](const std::string& t) { return "\xEF\xBB\xBF" + CrLf(t); }},
        EncodingCase{"UTF-16LE with BOM", [](const std::string& t) { return Utf16(t, false); }},
        EncodingCase{"UTF-16BE with BOM, CR LF",
                     [](const std::string& t) { return Utf16(CrLf(t), true); }}));

TEST(ScenarioFormatTest, ReadsEveryKindOfStep) {
    const char* text = R"(scenario: Sale with tip
timeout: 12
volatile: { add: [Extra], remove: [RefNo] }
steps:
  - set: { Amount: "12.34", "Send Tip Amount": true, Ticket Type: Return, "#1190": Soda }
  - press: Accept Terms
    answer: { Terms: "I agree", Timeout (sec): "30" }
  - press: Get Answer
    answer: cancel
  - wait: { rows: 2, timeout: 5 }
  - expect:
      reply: { CmdStatus: Approved, AuthCode: { regex: "^[0-9]+$" }, Gone: { absent: true } }
      fields: { Record Number: { present: true } }
      text_response: { contains: APPROVED }
      rows: [ { row: 0, Mnemonic: { contains: PIN } }, { Pad State: "3" }, { row: any, Time: x } ]
      receipt: { contains: TOTAL }
  - capture: { record: RecordNo }
  - repeat: 3
    steps:
      - press: "#1189"
)";
    ScenarioError error;
    auto scenario = LoadScenario(text, "sale.yaml", error);
    ASSERT_TRUE(scenario) << error.Describe();
    EXPECT_EQ(scenario->name, "Sale with tip");
    EXPECT_EQ(scenario->timeoutSeconds, 12);
    // The volatile key changes a built-in set rather than replacing it: AuthCode is not mentioned
    // in the text and is still there.
    EXPECT_TRUE(scenario->volatileElements.count("Extra"));
    EXPECT_FALSE(scenario->volatileElements.count("RefNo"));
    EXPECT_TRUE(scenario->volatileElements.count("AuthCode"));
    ASSERT_EQ(scenario->lanes.size(), 1u);
    const auto& steps = scenario->lanes[0].steps;
    // The repeat counts as one step here; its own steps stay nested inside it and are not
    // unrolled.
    ASSERT_EQ(steps.size(), 7u);
    // Names become control ids in the order written. The check box value arrives as the text
    // "true", and "#1190" picks a control by its number.
    EXPECT_EQ(steps[0].values,
              (std::vector<std::pair<int, std::string>>{{IDC_AMOUNT, "12.34"},
                                                        {IDC_SEND_TIP, "true"},
                                                        {IDC_TICKET_TYPE, "Return"},
                                                        {IDC_LINE_ITEM_TEXT, "Soda"}}));
    EXPECT_EQ(steps[1].button, IDC_ACCEPT_TERMS);
    // The answer's names are looked up among the fields of the prompt that this button opens, here
    // its terms and its timeout.
    EXPECT_EQ(steps[1].answer, (std::map<int, std::string>{{IDC_ACCEPT_TERMS_TEXT, "I agree"},
                                                           {IDC_ACCEPT_TERMS_TIMEOUT, "30"}}));
    EXPECT_TRUE(steps[2].answerCancel);
    EXPECT_EQ(steps[3].rows, 2);
    EXPECT_EQ(steps[3].timeoutSeconds, 5);
    ASSERT_EQ(steps[4].reply.size(), 3u);
    EXPECT_EQ(steps[4].reply[1].second.kind, ValueCheck::Kind::Regex);
    EXPECT_EQ(steps[4].reply[2].second.kind, ValueCheck::Kind::Absent);
    EXPECT_EQ(steps[4].fields[0].first, IDC_RECORD_NUMBER);
    ASSERT_EQ(steps[4].progressRows.size(), 3u);
    // A row check may name a row, name none or say any. These give 0, -1 and kAnyRow, and the last
    // two must stay distinct.
    EXPECT_EQ(steps[4].progressRows[2].first, Step::kAnyRow);
    EXPECT_EQ(steps[4].progressRows[0].first, 0);
    // The column name Mnemonic is resolved to its index, 2, when the scenario is loaded.
    EXPECT_EQ(steps[4].progressRows[0].second[0].first, 2);
    EXPECT_EQ(steps[4].progressRows[1].first, -1);
    EXPECT_EQ(steps[5].captures[0], (std::pair<std::string, std::string>{"record", "RecordNo"}));
    EXPECT_EQ(steps[6].count, 3);
    EXPECT_EQ(steps[6].steps.at(0).button, IDC_LINE_ITEM_DISPLAY);
    EXPECT_EQ(steps[6].line, 18);
}

TEST(ScenarioFormatTest, LanesEachHaveTheirSteps) {
    ScenarioError error;
    auto scenario = LoadScenario(
        "lanes:\n  - name: north\n    steps: [ {press: End Ticket} ]\n"
        "  - steps: [ {press: Server Version}, {press: Stats} ]\n",
        "two.yaml", error);
    ASSERT_TRUE(scenario) << error.Describe();
    ASSERT_EQ(scenario->lanes.size(), 2u);
    EXPECT_EQ(scenario->lanes[0].name, "north");
    // A lane without a name is called by its place in the list, counted from 1.
    EXPECT_EQ(scenario->lanes[1].name, "lane 2");
    EXPECT_EQ(scenario->lanes[1].steps[1].button, IDC_SAF_STATISTICS);
}

TEST(ScenarioFormatTest, FaultStepsAndTheDayLogCheck) {
    ScenarioError error;
    // A fault takes one spec or a list of them. The quotes matter: without them YAML would see a
    // map in the colon and an alias in the leading star.
    auto scenario = LoadScenario(R"(steps:
  - fault: "Authorization#3: cut"
  - fault: [clear, "report: burst 50", "*%5: late 2000"]
  - repeat: 2
    steps:
      - fault: "next: hangup"
  - expect: { day_log: consistent }
)",
                                 "faults.yaml", error);
    ASSERT_TRUE(scenario) << error.Describe();
    const auto& steps = scenario->lanes[0].steps;
    EXPECT_EQ(steps[0].kind, Step::Kind::Fault);
    EXPECT_EQ(steps[0].faults, std::vector<std::string>{"Authorization#3: cut"});
    EXPECT_EQ(steps[1].faults,
              (std::vector<std::string>{"clear", "report: burst 50", "*%5: late 2000"}));
    EXPECT_EQ(steps[1].Describe(), "fault clear; report: burst 50; *%5: late 2000");
    // The repeat is step 2 with its fault nested inside, so the expect is step 3.
    EXPECT_TRUE(steps[3].dayLogConsistent);
    // A scenario without fault steps gives nothing back, which means it may run against another
    // control.
    EXPECT_FALSE(FaultStepWithoutSimulator(
        *LoadScenario("steps: [ {press: End Ticket} ]\n", "plain.yaml", error)));

    // A run against another control has no simulator to play them: the first one is named.
    const auto refused = FaultStepWithoutSimulator(*scenario);
    // The position 2:5 is that of the step's key, not of the spec after it.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Describe(),
              "faults.yaml:2:5: a fault step needs the run's own simulator, and --control runs "
              "against another control");
}

// A rules step and a replay name files by their paths from the scenario's folder; a rules file
// is read and checked with the simulator's own reader when the scenario is.
TEST(ScenarioFormatTest, RulesStepsAndReplayNameFilesBesideTheScenario) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "lanes" / "rules");
    const std::string rules = "rules:\n  - match: { command: Authorization }\n    delay: 5\n";
    dir.Write("lanes/rules/slow.yaml", rules);
    // The scenario itself is not written to disk: its text is passed in, and this path serves to
    // find its folder and to name it in errors.
    const std::string file = (dir.Path() / "lanes" / "day.yaml").string();
    // An absolute path on either platform stays as it is.
    const std::string elsewhere = (dir.Path() / "logs" / "USA01012027.log").string();
    ScenarioError error;
    auto scenario = LoadScenario("replay: [day.log, " + elsewhere + R"(]
replay_mode: fallback
steps:
  - rules: rules/slow.yaml
  - rules: default
)",
                                 file, error);
    ASSERT_TRUE(scenario) << error.Describe();
    // The test writes neither log, so loading resolves the replay paths without needing the files
    // to exist.
    EXPECT_EQ(scenario->replay,
              (std::vector<std::string>{(dir.Path() / "lanes" / "day.log").string(), elsewhere}));
    EXPECT_EQ(scenario->replayMode, "fallback");
    const auto& steps = scenario->lanes[0].steps;
    EXPECT_EQ(steps[0].kind, Step::Kind::Rules);
    // The step keeps the path as written for messages and the file's content as read at load time,
    // so a later change to the file does not reach a loaded scenario.
    EXPECT_EQ(steps[0].rulesSource, "rules/slow.yaml");
    EXPECT_EQ(steps[0].rulesText, rules);
    EXPECT_EQ(steps[1].Describe(), "rules default");
    // The word default names no file, which an empty source records.
    EXPECT_TRUE(steps[1].rulesSource.empty());

    // A rules file that does not hold fails the scenario at its step, saying where in the file.
    dir.Write("lanes/rules/slow.yaml",
              "rules:\n  - match: { command: Authorization }\n    delya: 5\n");
    EXPECT_FALSE(LoadScenario("steps:\n  - rules: rules/slow.yaml\n", file, error));
    EXPECT_EQ(error.Describe(), file + ":2:5: rules/slow.yaml:3:5: unknown key \"delya\" in a "
                                       "rule; closest: \"delay\"");
    // For a file that cannot be read, the message gives the resolved path, which shows where it
    // was looked for.
    EXPECT_FALSE(LoadScenario("steps:\n  - rules: rules/none.yaml\n", file, error));
    EXPECT_EQ(error.Describe(), file + ":2:5: cannot read the rules file " +
                                    (dir.Path() / "lanes" / "rules" / "none.yaml").string());
}

// Whatever the console sends can be given a fault.
TEST(ScenarioFormatTest, EveryCommandOfTheConsoleMayBeAFaultsTarget) {
    // The other codes come from the console's own command table, so a command added there is
    // tested here without an edit.
    std::vector<std::string> codes = {"BatchClose"};
    for (const CommandSpec& command : RequestCommands()) codes.emplace_back(command.code);
    for (const std::string& code : codes) {
        ScenarioError error;
        // An expectation rather than an assertion, so one refused code does not hide those after
        // it.
        EXPECT_TRUE(LoadScenario("steps: [ {fault: \"" + code + "#2: cut\"} ]\n", "c.yaml", error))
            << error.Describe();
    }
}

struct BadCase {
    // Also serves as the test's name in the run, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    const char* text;
    int line;
    int column;
    const char* message;  // a part of the message
    // GoogleTest finds this through the argument's type and prints the case by name instead of
    // dumping its bytes.
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no state; it only ties the table of mistakes to the test.
class ScenarioErrorTest : public testing::TestWithParam<BadCase> {};

// The position must match exactly, while the message need only contain the given part, so its
// other wording can change freely.
TEST_P(ScenarioErrorTest, SaysWhereAndWhy) {
    const BadCase& c = GetParam();
    ScenarioError error;
    EXPECT_FALSE(LoadScenario(c.text, "bad.yaml", error));
    EXPECT_EQ(error.file, "bad.yaml");
    EXPECT_EQ(error.line, c.line) << error.Describe();
    EXPECT_EQ(error.column, c.column) << error.Describe();
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.Describe();
}

// A position points at the start of the offending key or value. An unknown field is reported at
// its key (2:12) and a value outside the list at the value (2:25). A bad spec in a fault list is
// reported at its own entry (4:9), not at the list. With nothing to point at, missing steps give
// 1:1, and the unclosed bracket is noticed only at the end of the text, 3:1. The oversized regex
// nests three repeats of 100, a million copies in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioErrorTest,
    testing::Values(
        BadCase{"Syntax", "steps:\n  - press: [Begin\n", 3, 1, "end of"},
        BadCase{"UnknownField", "steps:\n  - set: { Amonut: \"1.00\" }\n", 2, 12,
                "no field named \"Amonut\"; closest: \"amount\""},
        BadCase{"UnknownButton", "steps:\n  - press: Begin Tiket\n", 2, 12, "\"begin ticket\""},
        BadCase{"SharedCaption", "steps:\n  - press: Line Item Display\n", 2, 12,
                "\"#1189 (line item display)\""},
        BadCase{"UnknownStep", "steps:\n  - click: Begin Ticket\n", 2, 5, "unknown step"},
        BadCase{"NotInList", "steps:\n  - set: { Ticket Type: Refund }\n", 2, 25,
                "not in the list (Sale, Return"},
        BadCase{"CheckBoxValue", "steps:\n  - set: { Send Tip Amount: yes }\n", 2, 29,
                "true or false"},
        BadCase{"BadRegex", "steps:\n  - expect: { reply: { A: { regex: \"(\" } } }\n", 2, 36,
                "bad regular expression"},
        BadCase{"RegexBackreference", "steps:\n  - expect: { reply: { A: { regex: '(a)\\1' } } }\n",
                2, 36, "bad regular expression: invalid escape sequence: \\1"},
        BadCase{"RegexLookahead", "steps:\n  - expect: { reply: { A: { regex: 'a(?=b)' } } }\n", 2,
                36, "bad regular expression: invalid perl operator: (?="},
        BadCase{"RegexTooLarge",
                "steps:\n  - expect: { receipt: { regex: '((a{100}){100}){100}' } }\n", 2, 33,
                "bad regular expression: invalid repetition size: {100}"},
        BadCase{"RegexWithCapture", "steps:\n  - expect: { reply: { A: { regex: '^${n}$' } } }\n",
                2, 36, "a regex cannot use a capture"},
        BadCase{"AnswerWithoutPrompt", "steps:\n  - press: End Ticket\n    answer: ok\n", 3, 13,
                "only Accept Terms"},
        BadCase{"PromptField", "steps:\n  - press: Get Answer\n    answer: { Terms: x }\n", 3, 15,
                "no field \"Terms\""},
        BadCase{"NoSteps", "scenario: empty\n", 1, 1, "needs steps"},
        BadCase{"UnknownFault", "steps:\n  - fault: \"Authorization#3: cutt\"\n", 2, 12,
                "unknown fault \"cutt\"; known: hang, late MS, cut, notxml, empty, twice, "
                "hangup, exit"},
        BadCase{"FaultInList", "steps:\n  - fault:\n      - \"next: cut\"\n      - \"Sael: cut\"\n",
                4, 9, "unknown directive or tran code \"Sael\""},
        BadCase{"FaultCount", "steps:\n  - fault: \"*%0: late 5\"\n", 2, 12, "bad count \"%0\""},
        BadCase{"FaultAsMap", "steps:\n  - fault: { next: cut }\n", 2, 12,
                "fault is a spec such as"},
        BadCase{"DayLogValue", "steps:\n  - expect: { day_log: yes }\n", 2, 24,
                "day_log takes consistent"},
        BadCase{"NegativeTimeout", "timeout: -3\nsteps: []\n", 1, 10, "above 0"},
        BadCase{"RulesAsList", "steps:\n  - rules: [a.yaml]\n", 2, 12, "rules must be a single"},
        BadCase{"ReplayAsMap", "replay: { file: a.log }\nsteps: []\n", 1, 9,
                "replay is a day log or a list of them"},
        BadCase{"ReplayMode", "replay_mode: lenient\nsteps: []\n", 1, 14,
                "replay_mode is strict or fallback"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
