// A day log replayed, in-process: which recorded request answers a new one (its command, its
// bytes once the volatile values are set aside, in recorded order, each once), what a request
// that none answers is told, and that a card number the log holds is never sent.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DayLogRecord.h"
#include "sim/Replay.h"

namespace tillgate {
namespace {

// Builds small day logs in memory, loads them into a ReplayBook and asks it for answers, so
// matching, miss texts, masking and refusals are checked without a file on disk. Requests and
// replies are put together from element lines, DayFile wraps them in the console's records and
// Book loads the result. A Take that answers uses up one recorded exchange, so the order of calls
// inside a test matters. The line numbers in the expected texts come from counting the lines these
// helpers write: one line more in a helper moves them.
std::string Request(const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n" + body +
           "\t</Transaction>\r\n</TStream>\r\n";
}

std::string Line(const std::string& name, const std::string& value) {
    return "\t\t<" + name + ">" + value + "</" + name + ">\r\n";
}

// The extra text goes between RefNo and Amount, so it has to be whole lines such as Line() makes.
// Without it the request is ten lines long, five around the body and five in it, and each Line()
// passed adds one.
std::string Authorization(const std::string& purchase, const std::string& extra = "") {
    return Request(Line("Directive", "Authorization") + Line("RefNo", "1") + extra +
                   "\t\t<Amount>\r\n\t\t\t<Purchase>" + purchase +
                   "</Purchase>\r\n\t\t</Amount>\r\n");
}

// The text lands in TextResponse, which the tests read back to tell which recorded reply was
// taken. The extra part stands beside CmdResponse, not inside it.
std::string Reply(const std::string& text, const std::string& extra = "") {
    return "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n\t\t<CmdStatus>Approved"
           "</CmdStatus>\r\n\t\t<TextResponse>" +
           text + "</TextResponse>\r\n\t</CmdResponse>\r\n" + extra + "</RStream>\r\n";
}

// A day file of these exchanges, as the console writes it.
std::string DayFile(const std::vector<std::pair<std::string, std::string>>& exchanges) {
    std::string bytes = DayLogRecord("[08:00:00]Startup EMVTillbridgeClient 1.00");
    int trace = 0;
    for (const auto& [request, reply] : exchanges) {
        char number[16];
        std::snprintf(number, sizeof number, "%08d", ++trace);
        // A request record followed by its reply record makes one exchange. A request of 11 lines
        // gives a record of 14 (heading, request, an empty line, hyphens) and the seven-line reply
        // one of 10, so the next exchange starts 24 lines further on.
        bytes += DayLogRecord("[08:00:01]TRACE DATA:" + std::string(number) + "\n" + request);
        bytes += DayLogRecord("[08:00:01]\n" + reply);
    }
    return bytes;
}

std::unique_ptr<ReplayBook> Book(const std::vector<std::pair<std::string, std::string>>& log) {
    std::string error;
    auto book = ReplayBook::FromText({"day.log"}, {DayFile(log)}, error);
    // An EXPECT, because ASSERT_TRUE returns without a value and cannot stand in a function that
    // returns one. Callers therefore assert the pointer before they use it.
    EXPECT_TRUE(book) << error;
    return book;
}

// The recorded and sent texts are only the element lines that go inside Request(). PrintTo has
// GoogleTest show a failing case by its name.
struct KeyCase {
    const char* name;
    std::string recorded, sent;
    bool alike;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// The rows marked true differ at most in volatile values and must share a key. The others must
// stay apart, down to one blank or a lone LF in place of CR LF, so a key that trimmed or
// normalized white space would fail here.
const KeyCase kKeys[] = {
    {"SameBytes", Line("Purchase", "1.00"), Line("Purchase", "1.00"), true},
    {"AnotherWindow", Line("WindowHWND", "10275001"), Line("WindowHWND", "4242001"), true},
    {"AnotherUserAndSequence", Line("UserTrace", "lane7") + Line("SequenceNo", "0010010010"),
     Line("UserTrace", "tester") + Line("SequenceNo", "1"), true},
    {"ReferencesAnEarlierReplyReturned",
     Line("RecordNo", "TG0001000001") + Line("AuthCode", "007919") +
         Line("AcqRefData", "K0001000001|C") + Line("ProcessData", "|00|100100"),
     Line("RecordNo", "TG0001000009") + Line("AuthCode", "") + Line("AcqRefData", "x") +
         Line("ProcessData", ""),
     true},
    {"AnotherAmount", Line("Purchase", "1.00"), Line("Purchase", "1.01"), false},
    {"ABlankMore", Line("InvoiceNo", "2"), Line("InvoiceNo", "2 "), false},
    {"AnElementMore", "", Line("Tax", "0.10"), false},
    {"LineEndsOfAnotherConsole", Line("InvoiceNo", "2"), "\t\t<InvoiceNo>2</InvoiceNo>\n", false},
    // An element's name is whole: WindowHWNDX is not WindowHWND.
    {"OnlyTheNamedElements", Line("WindowHWNDX", "1"), Line("WindowHWNDX", "2"), false},
};

class ReplayKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ReplayKeys, SetAsideOnlyTheVolatileValues) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(ReplayKey(Request(c.recorded)) == ReplayKey(Request(c.sent)), c.alike);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, AlikeRequestsAnswerInRecordedOrderEachOnce) {
    const std::string window = Line("WindowHWND", "5");
    const auto book = Book({{Authorization("1.00", window), Reply("first")},
                            {Authorization("2.00", window), Reply("other")},
                            {Authorization("1.00", Line("WindowHWND", "9")), Reply("second")}});
    ASSERT_TRUE(book);
    std::string miss;
    const RecordedExchange* first =
        book->Take("Authorization", Authorization("1.00", Line("WindowHWND", "1")), miss);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "first");
    EXPECT_EQ(first->where, "day.log:3");
    EXPECT_EQ(first->trace, "00000001");
    // The same bytes once more: the first exchange is used up, so the third one answers.
    const RecordedExchange* second =
        book->Take("Authorization", Authorization("1.00", Line("WindowHWND", "1")), miss);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, "second");
    // Both are taken now, and sending the very window value of the first recording must not bring
    // it back.
    EXPECT_FALSE(book->Take("Authorization", Authorization("1.00", window), miss));
    EXPECT_EQ(miss,
              "the 2 recorded Authorization request(s) like it were answered already (the "
              "last at day.log:51)");
    // Set aside is a volatile element's value, not the element: one sent without it differs.
    EXPECT_FALSE(book->Take("Authorization", Authorization("2.00"), miss));
    // The same bytes under another command are another request.
    EXPECT_FALSE(book->Take("BeginTicket", Authorization("2.00"), miss));
}

TEST(Replay, AnUnrecordedRequestIsToldTheClosestAndWhereItIs) {
    const auto book = Book({{Authorization("1.00", Line("Tax", "0.10")), Reply("taxed")},
                            {Authorization("7.00"), Reply("seven")},
                            {Request(Line("Directive", "CardDataCollection")), Reply("card")}});
    ASSERT_TRUE(book);
    std::string miss;
    EXPECT_FALSE(book->Take("Authorization", Authorization("1.00"), miss));
    // The fewest lines unlike: a Tax more is closer than another Purchase.
    EXPECT_EQ(miss,
              "the closest recorded Authorization is at day.log:3 (TRACE DATA:00000001), "
              "which differs in Tax");
    // For a command the log does not hold, the miss names the closest recorded command instead of
    // a position.
    EXPECT_FALSE(book->Take("CardDataCollectionManual",
                            Request(Line("Directive", "CardDataCollectionManual")), miss));
    EXPECT_EQ(miss,
              "the day log holds no CardDataCollectionManual request; closest: "
              "CardDataCollection");
    // A miss takes nothing: the recorded requests still answer.
    EXPECT_TRUE(book->Take("Authorization", Authorization("7.00"), miss));
}

TEST(Replay, ACardNumberTheLogHoldsIsMaskedInTheReplyAndTheCard) {
    const auto book = Book({{Request(Line("Directive", "CardDataCollection")),
                             Reply("read",
                                   "\t<TranResponse>\r\n\t\t<AcctNo>4111111111111111"
                                   "</AcctNo>\r\n\t\t<CardType>VISA</CardType>\r\n"
                                   "\t</TranResponse>\r\n")}});
    ASSERT_TRUE(book);
    std::string miss;
    const RecordedExchange* read =
        book->Take("CardDataCollection", Request(Line("Directive", "CardDataCollection")), miss);
    ASSERT_TRUE(read);
    // Both checks are needed: this one alone would pass if the element were dropped, the next one
    // alone if a second copy of the number stayed in the reply.
    EXPECT_EQ(read->reply.find("4111111111111111"), std::string::npos);
    EXPECT_NE(read->reply.find("<AcctNo>************1111</AcctNo>"), std::string::npos);
    EXPECT_EQ(read->lastFour, "1111");
    EXPECT_EQ(read->brand, "VISA");
}

TEST(Replay, ALogThatDoesNotHoldIsRefusedWhole) {
    std::string error;
    EXPECT_FALSE(ReplayBook::FromText(
        {"day.log"}, {DayFile({{Authorization("1.00"), Reply("x")}}) + "[08:00:02]TRACE"}, error));
    EXPECT_EQ(error,
              "day.log:26: a record without its separator line (ten hyphens): the file ends "
              "inside it, or it is not a record of the console's day log");
    // Holds the startup record alone, which is well formed but leaves nothing to replay; that is
    // refused too, rather than giving an empty book.
    EXPECT_FALSE(ReplayBook::FromText({"day.log"}, {DayFile({})}, error));
    EXPECT_EQ(error, "day.log: no request with its reply to replay");
}

}  // namespace
}  // namespace tillgate
