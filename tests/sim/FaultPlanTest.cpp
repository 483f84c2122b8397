// The fault plan in-process: its grammar (one table of good and bad specs, with the error texts
// a tester reads), its plan files, its counting rules and its command frames.

#include <gtest/gtest.h>

#include "sim/faults/FaultPlan.h"

namespace tillgate {
namespace {

// One of shown and error is set in each row and the other is nullptr; the test takes its branch
// from shown.
struct SpecCase {
    const char* text;
    const char* shown;  // the spec as the plan shows it; nullptr when refused
    const char* error;  // the whole error text when refused
};

// Accepted specs come back in one normal form, so "  *%5 :  late 2000 " is shown as "*%5: late
// 2000". Names are case-sensitive: "authorization" is refused, though near enough to be offered
// "Authorization", while "Dance" is close to nothing and gets the list of targets. Requests,
// reports and line items each have their own faults, which is why "cut" is fine for a request and
// unknown for a report. A changed fault list or limit changes several of these texts at once.
const SpecCase kSpecs[] = {
    {"Authorization#3: cut", "Authorization#3: cut", nullptr},
    {"  *%5 :  late 2000 ", "*%5: late 2000", nullptr},
    {"next: empty", "next: empty", nullptr},
    {"BatchClose: hang", "BatchClose: hang", nullptr},
    {"SAF_ForwardAll%2: notxml", "SAF_ForwardAll%2: notxml", nullptr},
    {"*#1: twice", "*#1: twice", nullptr},
    {"EndTicket: hangup", "EndTicket: hangup", nullptr},
    {"next: exit", "next: exit", nullptr},
    {"report: drop", "report: drop", nullptr},
    {"report#2: late 300", "report#2: late 300", nullptr},
    {"report%3: twice", "report%3: twice", nullptr},
    {"report: burst 50", "report: burst 50", nullptr},
    {"lineitem#1: stuck", "lineitem#1: stuck", nullptr},
    {"Authorization#3: cutt", nullptr,
     "unknown fault \"cutt\"; known: hang, late MS, cut, notxml, empty, twice, hangup, exit"},
    {"report: cut", nullptr, "unknown report fault \"cut\"; known: drop, late MS, twice, burst N"},
    {"lineitem: drop", nullptr, "unknown line-item fault \"drop\"; known: stuck"},
    {"Authorisation#3: cut", nullptr,
     "unknown directive or tran code \"Authorisation\"; closest: \"Authorization\""},
    {"Dance: cut", nullptr,
     "unknown directive or tran code \"Dance\"; a target is *, next, report, lineitem or a "
     "directive or tran code such as Authorization"},
    {"authorization: cut", nullptr,
     "unknown directive or tran code \"authorization\"; closest: \"Authorization\""},
    {"Authorization#x: cut", nullptr,
     "bad count \"#x\" in \"Authorization#x\"; a count is #N (the Nth only) or %N (every Nth), "
     "N from 1 to 1000000"},
    {"*%0: cut", nullptr,
     "bad count \"%0\" in \"*%0\"; a count is #N (the Nth only) or %N (every Nth), N from 1 to "
     "1000000"},
    {"*#: cut", nullptr,
     "bad count \"#\" in \"*#\"; a count is #N (the Nth only) or %N (every Nth), N from 1 to "
     "1000000"},
    {"next#2: cut", nullptr, "next takes no count (\"next#2\"); write *#N for the Nth request"},
    {"late 2000", nullptr,
     "no \":\" in \"late 2000\"; a fault is written TARGET: FAULT, e.g. \"Authorization#3: cut\""},
    {": cut", nullptr,
     "no target before \":\" in \": cut\"; a target is *, next, report, lineitem or a directive "
     "or tran code"},
    {"next:", nullptr,
     "no fault after \":\"; known: hang, late MS, cut, notxml, empty, twice, hangup, exit"},
    {"next: late", nullptr, "late needs a number of milliseconds, e.g. \"late 2000\""},
    {"next: late 0", nullptr, "late takes 1 to 600000 ms, not \"0\""},
    {"next: late 2s", nullptr, "late takes 1 to 600000 ms, not \"2s\""},
    {"report: burst 1", nullptr, "burst takes 2 to 256 reports, not \"1\""},
    {"report: burst", nullptr, "burst needs a number of reports, e.g. \"burst 50\""},
    {"next: cut 3", nullptr, "cut takes no number (\"cut 3\")"},
};

class FaultSpecTest : public testing::TestWithParam<SpecCase> {};

TEST_P(FaultSpecTest, ParsesOrSaysWhatIsWrong) {
    const SpecCase& c = GetParam();
    std::string error;
    const auto spec = ParseFaultSpec(c.text, error);
    if (c.shown != nullptr) {
        ASSERT_TRUE(spec) << error;
        // The text is compared with the normal form, not with what was typed.
        EXPECT_EQ(spec->text, c.shown);
        // What the plan shows reads back as the same rule.
        std::string again;
        const auto reread = ParseFaultSpec(spec->text, again);
        ASSERT_TRUE(reread) << again;
        EXPECT_EQ(reread->text, spec->text);
    } else {
        EXPECT_FALSE(spec);
        // The whole message is compared, because it is the only help a tester gets with a mistyped
        // spec.
        EXPECT_EQ(error, c.error);
    }
}

// No name generator is given, as specs hold characters that test names may not, so the tests are
// numbered in table order.
INSTANTIATE_TEST_SUITE_P(Table, FaultSpecTest, testing::ValuesIn(kSpecs));

// Every start of a good spec parses or says why not; none is taken for another target or fault.
TEST(FaultSpecPrefixes, EachFailsCleanlyOrIsAWholeSpec) {
    const std::string whole = "Authorization#3: late 2000";
    // The bound is inclusive, so both the empty text and the whole spec are tried.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        std::string error;
        const auto spec = ParseFaultSpec(whole.substr(0, length), error);
        if (!spec) {
            EXPECT_FALSE(error.empty()) << length;
            continue;
        }
        EXPECT_EQ(spec->command, "Authorization") << length;
        EXPECT_EQ(spec->kind, FaultKind::Late) << length;
        // The number starts at offset 22, so just the prefixes of 23 to 26 characters can be whole
        // specs, with amounts 2, 20, 200 and 2000. A prefix that ends earlier, such as
        // "Authorization#3: late", has to be refused with a reason.
        EXPECT_EQ(std::to_string(spec->amount), whole.substr(22, length - 22)) << length;
    }
}

TEST(FaultPlanFile, CommentsBlankLinesAndTheBadLineNamed) {
    std::string error;
    // The "#" sign has two uses here: "#3" directly after the name is a count and must survive,
    // while the later "# the third only" is a comment. The carriage return and the leading tab
    // check that neither ends up in a spec.
    const auto plan = ParseFaultPlan(
        "# the faults of lane 2\n\nAuthorization#3: cut   # the third only\r\n\t*%5: late 20\n",
        "plan.txt", error);
    ASSERT_TRUE(plan) << error;
    ASSERT_EQ(plan->size(), 2u);
    EXPECT_EQ((*plan)[0].text, "Authorization#3: cut");
    EXPECT_EQ((*plan)[1].text, "*%5: late 20");

    // Two lines are bad, and the error names the first of them. Its number counts comment lines as
    // well, so the "cutt" line is 3.
    EXPECT_FALSE(ParseFaultPlan("next: cut\n# fine\nnext: cutt\nnext: cuttt\n", "plan.txt", error));
    EXPECT_EQ(error,
              "plan.txt:3: unknown fault \"cutt\"; known: hang, late MS, cut, notxml, empty, "
              "twice, hangup, exit");
}

// Which of a run of requests get a fault, as a string: '.' for none, else the fault's amount.
std::string Pattern(FaultPlan& plan, const std::vector<std::string>& commands) {
    // The plan is changed by this: each command moves the counts of the rules it matches. Amounts
    // have to be from 1 to 9, since each is written as a single digit.
    std::string out;
    for (const std::string& command : commands) {
        const auto fault = plan.ForRequest(command);
        out += fault ? static_cast<char>('0' + fault->amount) : '.';
    }
    return out;
}

// Uses EXPECT, since the ASSERT macros cannot be used in a function that returns a value. A spec
// that does not parse fails the test and yields a default FaultSpec, so the caller can go on.
FaultSpec Spec(const std::string& text) {
    std::string error;
    auto spec = ParseFaultSpec(text, error);
    EXPECT_TRUE(spec) << error;
    return spec.value_or(FaultSpec{});
}

struct CountCase {
    std::vector<const char*> rules;  // each a late fault, so that its amount names it
    const char* expected;            // for A B A A B A A B A A
};

class FaultCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(FaultCountTest, RulesCountWhatTheyMatchFromWhenTheyWereAdded) {
    FaultPlan plan;
    // Rules are added in row order, which matters, because the earliest match gives the fault.
    for (const char* rule : GetParam().rules) plan.Add(Spec(rule));
    // For "*%2: late 1" with "*%3: late 2", the first is due at requests 2, 4, 6, 8 and 10 and the
    // second at 3, 6 and 9. Request 6 goes to the first, yet the second counts it too and so is
    // due again at 9, which gives ".121.1.121".
    EXPECT_EQ(Pattern(plan, {"A", "B", "A", "A", "B", "A", "A", "B", "A", "A"}),
              GetParam().expected);
}

// A and B stand for two tran codes; the matcher compares names only.
const CountCase kCounts[] = {
    {{"*: late 1"}, "1111111111"},
    {{"next: late 1"}, "1........."},
    {{"*#4: late 1"}, "...1......"},
    {{"*%3: late 1"}, "..1..1..1."},
    {{"Authorization: late 1"}, ".........."},
    // The first rule added wins; the other still counts what it matched.
    {{"*%2: late 1", "*%3: late 2"}, ".121.1.121"},
    // A spent #N rule counts no more, even when another rule gave its request the fault.
    {{"*%2: late 1", "*#2: late 2"}, ".1.1.1.1.1"},
};

INSTANTIATE_TEST_SUITE_P(Table, FaultCountTest, testing::ValuesIn(kCounts));

TEST(FaultPlan, CountsPerTargetAndNameAndClearsEverything) {
    FaultPlan plan;
    plan.Add(Spec("Authorization#2: cut"));
    plan.Add(Spec("report%2: drop"));
    plan.Add(Spec("lineitem: stuck"));
    // Requests under other names do not move the count for Authorization, so the second
    // Authorization gets the fault although it is the fourth request.
    EXPECT_FALSE(plan.ForRequest("BeginTicket"));
    EXPECT_FALSE(plan.ForRequest("Authorization"));
    EXPECT_FALSE(plan.ForRequest("EndTicket"));
    const auto second = plan.ForRequest("Authorization");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, FaultKind::Cut);
    EXPECT_EQ(second->spec, "Authorization#2: cut");
    EXPECT_FALSE(plan.ForRequest("Authorization"));  // spent

    EXPECT_FALSE(plan.ForReport());
    // Each ForReport call counts one report, so this is the second and the %2 rule is due. Another
    // call added before it would shift the count.
    ASSERT_TRUE(plan.ForReport());
    EXPECT_EQ(plan.ForLineItem()->kind, FaultKind::Stuck);
    // The spent Authorization#2 rule has left the list, while the repeating rule and the one
    // without a count remain after firing.
    EXPECT_EQ(plan.Rules(), (std::vector<std::string>{"report%2: drop", "lineitem: stuck"}));

    // Clear raises this counter rather than resetting it, so a change in its value shows that the
    // plan was cleared in between. The test compares with the earlier value and does not assume a
    // start at 0.
    const unsigned long clears = plan.Clears();
    plan.Clear();
    EXPECT_EQ(plan.Clears(), clears + 1);
    EXPECT_TRUE(plan.Rules().empty());
    EXPECT_FALSE(plan.ForReport());
    EXPECT_FALSE(plan.ForLineItem());
}

TEST(FaultPlan, TellsTheObserverOfEveryFaultThatFires) {
    FaultPlan plan;
    std::vector<std::string> fired;
    plan.OnFired([&fired](const Fault& fault) { fired.push_back(fault.spec); });
    plan.Add(Spec("report#2: twice"));
    plan.Add(Spec("next: empty"));
    // The first report fires nothing and the second fires "report#2". Of the two requests, only
    // the first meets "next", even with an empty name. The observer must thus hear two faults from
    // four calls, in the order they fired.
    plan.ForReport();
    plan.ForReport();
    plan.ForRequest("");
    plan.ForRequest("");
    EXPECT_EQ(fired, (std::vector<std::string>{"report#2: twice", "next: empty"}));
}

TEST(FaultCommandFrames, RoundTripAndAreNeverTakenForARequest) {
    const std::string frame = FaultCommandFrame({"clear", "next: cut"});
    // A leading NUL sets a command frame apart from a request, as XML text cannot contain that
    // character.
    EXPECT_EQ(frame[0], '\0');
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadFaultCommandFrame(frame, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"clear", "next: cut"}));
    // The lines still hold two entries from the frame before, so an empty frame must also clear
    // what the caller passed in.
    ASSERT_TRUE(ReadFaultCommandFrame(FaultCommandFrame({}), lines));
    EXPECT_TRUE(lines.empty());
    // The last of these has the right word but no NUL in front, and so must not pass as a frame.
    for (const char* request : {"<?xml version=\"1.0\"?><TStream/>", "", "faults\nnext: cut"}) {
        EXPECT_FALSE(ReadFaultCommandFrame(request, lines)) << request;
    }
    // The length of 8 is given because the text starts with NUL, and a string built from the bare
    // literal would be empty. The "X" directly after the word checks that a longer word is not
    // taken for the frame's mark.
    EXPECT_FALSE(ReadFaultCommandFrame(std::string("\0faultsX", 8), lines));

    // Answers carry the accepted flag and the text, and both must survive the round trip. An
    // ordinary RStream reply, tried last, must not read as an answer.
    const auto refused = ReadFaultAnswerFrame(FaultAnswerFrame({false, "unknown fault"}));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->accepted);
    EXPECT_EQ(refused->text, "unknown fault");
    EXPECT_TRUE(ReadFaultAnswerFrame(FaultAnswerFrame({true, ""}))->accepted);
    EXPECT_FALSE(ReadFaultAnswerFrame("<?xml version=\"1.0\"?><RStream/>"));
}

}  // namespace
}  // namespace tillgate
