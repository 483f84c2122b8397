// The exchange history on its own: what an exchange's columns read from its request and
// reply, a card number a reply should never have held, the order of the rows, the filter, and
// saving an exchange as files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "history/ExchangeHistory.h"
#include "history/HistoryDlg.h"
#include "window/ControlIds.h"

namespace {

using namespace std::chrono_literals;

// The code argument goes in as ready markup, so a case can pass no return code, two of them, or an
// account number element instead. Nothing is escaped, which lets the text argument carry a CDATA
// section.
std::string Reply(const std::string& status, const std::string& code, const std::string& text) {
    return "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n\t\t" + code +
           "\r\n\t\t<CmdStatus>" + status + "</CmdStatus>\r\n\t\t<TextResponse>" + text +
           "</TextResponse>\r\n\t</CmdResponse>\r\n</RStream>\r\n";
}

// The TranCode is fixed at Sale and stands after the Directive. A command read as Sale would
// therefore show that the wrong element was taken.
std::string Directive(const std::string& directive) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n\t\t<Directive>" +
           directive +
           "</Directive>\r\n\t\t<TranCode>Sale</TranCode>\r\n\t</Transaction>\r\n"
           "</TStream>\r\n";
}

// There is no Directive here, so the command has to come from the TranCode.
std::string Admin(const std::string& tranCode) {
    return "<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>" + tranCode +
           "</TranCode>\r\n\t</Admin>\r\n</TStream>\r\n";
}

// The fixed 1500 microseconds are what the tests expect to see as "1.5 ms", and "Label Button" is
// the command of an exchange whose request names none.
ExchangeRecord Exchange(int trace, const std::string& request, const std::string& reply) {
    return {trace, std::chrono::system_clock::now(), 1500us, "Label Button", request, reply};
}

// Joins the columns in the order of their numbers. This relies on HistoryColumn running from 0
// without gaps, because the loop casts a plain counter to it.
std::string Columns(const HistoryEntry& entry) {
    std::string out;
    for (int c = 0; c < kHistoryColumns; ++c) {
        if (c > 0) out += " | ";
        out += HistoryColumnText(entry, static_cast<HistoryColumn>(c));
    }
    return out;
}

// The last four strings are the expected columns, in the order command, status, return code, text
// response.
struct ColumnsCase {
    const char* name;
    std::string request;
    std::string reply;
    std::string command, status, code, text;
};

class HistoryColumnsTest : public testing::TestWithParam<ColumnsCase> {};

TEST_P(HistoryColumnsTest, ReadFromRequestAndReply) {
    CExchangeHistory history;
    history.Record(Exchange(7, GetParam().request, GetParam().reply));
    const HistoryEntry& entry = history.At(0);
    EXPECT_EQ(entry.command, GetParam().command);
    EXPECT_EQ(entry.status, GetParam().status);
    EXPECT_EQ(entry.returnCode, GetParam().code);
    EXPECT_EQ(entry.textResponse, GetParam().text);
    // Trace number 7 is padded with zeros to eight digits. The filter and the saved file names use
    // this same form.
    EXPECT_EQ(entry.traceText, "00000007");
    EXPECT_EQ(entry.durationText, "1.5 ms");
    EXPECT_EQ(entry.request, GetParam().request);  // the bytes exactly
    EXPECT_EQ(entry.reply, GetParam().reply);
    // No case holds a card number, so the masking has nothing to change and must not claim that it
    // did.
    EXPECT_FALSE(entry.masked);
}

// The HLVX code wins even where the DSIX code stands before it: 000000 then 001007 gives 001007.
// Broken XML is treated differently on the two sides. The reply cut short after Approved leaves
// its columns empty, while the request with a bare "<" in its amount still gives GetID.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryColumnsTest,
    testing::Values(
        ColumnsCase{"DirectiveBeforeItsTranCode", Directive("BeginTicket"),
                    Reply("Success", "<HLVXReturnCode>000000</HLVXReturnCode>", "Ticket started"),
                    "BeginTicket", "Success", "000000", "Ticket started"},
        ColumnsCase{"TranCodeOfAnAdminRequest", Admin("ServerVersion"),
                    Reply("Success",
                          "<DSIXReturnCode>000000</DSIXReturnCode>"
                          "<HLVXReturnCode>001007</HLVXReturnCode>",
                          "v1"),
                    "ServerVersion", "Success", "001007", "v1"},
        ColumnsCase{
            "AnotherReturnCodeWhenNoHlvx", Admin("BatchClose"),
            Reply("Declined", "<DSIXReturnCode>100201</DSIXReturnCode>", "NO <![CDATA[BATCH]]>"),
            "BatchClose", "Declined", "100201", "NO BATCH"},
        ColumnsCase{"RequestNamingNothingTakesTheLabel", "<TStream/>", "", "Label Button", "", "",
                    ""},
        ColumnsCase{"ReplyThatIsNotXml", Directive("GetID"), "<RStream><CmdStatus>Approved",
                    "GetID", "", "", ""},
        ColumnsCase{"RequestThatIsNotXml", "<TStream><Directive>GetID</Directive><Amount>1 < 2",
                    Reply("Approved", "", "AP"), "GetID", "Approved", "", "AP"}),
    [](const auto& info) { return info.param.name; });

// The same kind of reply is recorded twice, first with a number that arrived masked and then with
// a full one, both as an element and spaced in the text.
TEST(ExchangeHistoryTest, AReplysCardNumberIsMaskedBeforeItIsStored) {
    CExchangeHistory history;
    const std::string masked = Reply("Approved", "<AcctNo>XXXXXXXXXXXX1111</AcctNo>", "AP");
    history.Record(Exchange(1, Directive("CardDataCollection"), masked));
    history.Record(Exchange(2, Directive("CardDataCollection"),
                            Reply("Approved", "<AcctNo>4111111111111111</AcctNo>",
                                  "AP 4111 1111 1111 1111")));
    EXPECT_EQ(history.At(0).reply, masked);  // masked already: kept as it came
    EXPECT_FALSE(history.At(0).masked);
    EXPECT_TRUE(history.At(1).masked);
    // Of the sixteen digits the first twelve become asterisks and the last four stay.
    EXPECT_NE(history.At(1).reply.find("<AcctNo>************1111</AcctNo>"), std::string::npos);
    // Digits are replaced one for one and the spaces between the groups are kept, so the text
    // keeps its length.
    EXPECT_EQ(history.At(1).textResponse, "AP **** **** **** 1111");
    for (std::size_t i = 0; i < history.Size(); ++i) {
        EXPECT_EQ(history.At(i).reply.find("4111111111111111"), std::string::npos);
        // The folded text is a second place where the digits could survive. It is searched for the
        // spaced form, which the text response brought in.
        EXPECT_EQ(history.At(i).folded.find("4111 1111"), std::string::npos);
    }
}

// Five exchanges of three commands, the batch close's two under one trace number.
class HistoryViewTest : public testing::Test {
protected:
    HistoryViewTest() {
        // The listener has to be set before the first Record, or the indexes collected in told
        // would not start at 0.
        history.SetListener([this](std::size_t index) { told.push_back(index); });
        history.Record(Exchange(
            1, Directive("BeginTicket"),
            Reply("Success", "<HLVXReturnCode>000000</HLVXReturnCode>", "Ticket started")));
        // The RefNo is added behind the closing tag of the reply. It reaches no column, so a
        // filter can find it only by searching the bytes.
        history.Record(
            Exchange(2, Admin("BatchSummary"), Reply("Success", "", "OK") + "<RefNo>77</RefNo>"));
        history.Record(Exchange(2, Admin("BatchClose"), Reply("Approved", "", "Batch CLOSED")));
        history.Record(Exchange(
            3, Directive("BeginTicket"),
            Reply("Error", "<HLVXReturnCode>008002</HLVXReturnCode>", "Failed to Create")));
        history.Record(Exchange(4, Admin("BatchSummary"), Reply("Success", "", "OK")));
    }

    // Reads the rows from the top down, so one comparison checks both which entries passed the
    // filter and their order.
    std::vector<int> Traces() const {
        std::vector<int> traces;
        for (std::size_t row = 0; row < view.RowCount(); ++row) {
            traces.push_back(view.Row(row).traceNumber);
        }
        return traces;
    }

    CExchangeHistory history;
    // The view is built from the history, so the history must stay declared above it.
    CHistoryView view{history};
    std::vector<std::size_t> told;
};

TEST_F(HistoryViewTest, NewestFirstEachLinkedToThePreviousOfItsCommand) {
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // The view was built while the history was empty, and the listener above doesn't pass new
    // entries on to it. Setting the filter now makes the rows, and an empty text lets each entry
    // through.
    view.SetFilter("", false);
    EXPECT_EQ(Traces(), (std::vector<int>{4, 3, 2, 2, 1}));
    // Rows 2 and 3 both have trace number 2, so the number can't order them. The close was
    // recorded after the summary and therefore stands above it.
    EXPECT_EQ(view.Row(2).command, "BatchClose");
    EXPECT_EQ(view.Row(3).command, "BatchSummary");

    // The link goes to the nearest earlier entry of the same command and passes over others: from
    // index 4 it skips 3 and 2 to reach the summary at 1. The first entry of a command has no
    // previous one and gives null.
    EXPECT_EQ(history.PreviousOfCommand(history.At(4)), &history.At(1));
    EXPECT_EQ(history.PreviousOfCommand(history.At(3)), &history.At(0));
    EXPECT_EQ(history.PreviousOfCommand(history.At(2)), nullptr);
    EXPECT_EQ(history.PreviousOfCommand(history.At(0)), nullptr);
    EXPECT_EQ(Columns(history.At(3)).substr(0, 8), "00000003");
    // This text pins five columns as neighbours: command, status, return code, text response and
    // duration.
    EXPECT_NE(
        Columns(history.At(3)).find(" | BeginTicket | Error | 008002 | Failed to Create | 1.5 ms"),
        std::string::npos);
}

struct FilterCase {
    const char* name;
    const char* text;
    // When set, the request and reply are searched as well as the columns.
    bool inBytes;
    std::vector<int> traces;
};

class HistoryFilterTest : public HistoryViewTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(HistoryFilterTest, NarrowsTheRows) {
    view.SetFilter(GetParam().text, GetParam().inBytes);
    EXPECT_EQ(Traces(), GetParam().traces);
    for (std::size_t row = 0; row < view.RowCount(); ++row) {
        // Row to index and back must return to the same row. The two entries with trace number 2
        // would be confused by a mapping that went through the trace number.
        EXPECT_EQ(view.RowOfIndex(view.IndexOfRow(row)), row);
    }
}

// Letter case is ignored in the columns and in the bytes: "<refno>" finds <RefNo>. The text
// "successok" would match only if the status Success and the text OK were run together, so a match
// has to lie within one column. The text "<admin>" finds the three requests built by Admin, traces
// 4, 2 and 2.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryFilterTest,
                         testing::Values(FilterCase{"Empty", "", false, {4, 3, 2, 2, 1}},
                                         FilterCase{"AnyCase", "bEGINtICKET", false, {3, 1}},
                                         FilterCase{"Status", "approved", false, {2}},
                                         FilterCase{"ReturnCode", "008002", false, {3}},
                                         FilterCase{"TraceNumber", "00000002", false, {2, 2}},
                                         FilterCase{"TextResponse", "closed", false, {2}},
                                         FilterCase{"NotAcrossColumns", "successok", false, {}},
                                         FilterCase{"BytesOnlyWhenAsked", "<refno>", false, {}},
                                         FilterCase{"RequestAndReplyBytes", "<refno>", true, {2}},
                                         FilterCase{"RequestBytes", "<admin>", true, {4, 2, 2}},
                                         FilterCase{"NoMatch", "nothing like it", true, {}}),
                         [](const auto& info) { return info.param.name; });

// The fixture fills indexes 0 to 4, so the two new entries are 5 and 6, which happen to equal
// their trace numbers. Recording alone adds no row here: the caller asks Matches first and then
// calls Append for an entry that passes.
TEST_F(HistoryViewTest, AnAppendedExchangeIsTheTopRowWhenItMatches) {
    view.SetFilter("begin", false);
    history.Record(Exchange(5, Admin("ServerVersion"), Reply("Success", "", "v1")));
    EXPECT_FALSE(view.Matches(5));
    history.Record(Exchange(6, Directive("BeginTicket"), Reply("Success", "", "again")));
    ASSERT_TRUE(view.Matches(6));
    view.Append(6);
    EXPECT_EQ(Traces(), (std::vector<int>{6, 3, 1}));
    EXPECT_EQ(view.RowOfIndex(6), 0u);
    // An entry that the filter keeps out has no row, and kNoEntry says so.
    EXPECT_EQ(view.RowOfIndex(5), kNoEntry);
    // The history links entries whatever the filter shows, so index 6 passes over the
    // ServerVersion at 5 and finds the BeginTicket at 3.
    EXPECT_EQ(history.PreviousOfCommand(history.At(6)), &history.At(3));
}

TEST(ExchangeFilesTest, SavedUnderTraceAndCommandWithTheExactBytes) {
    TempDir dir;
    CExchangeHistory history;
    // The length 8 is given because the reply holds a NUL: five letters, the NUL, CR and LF.
    // Without it the string would end after "reply", and the test would not notice a save that
    // stops at a NUL.
    history.Record(Exchange(12, "<Directive>Card/Data Coll?</Directive>\r\n\xC3\xA9",
                            std::string("reply\0\r\n", 8)));
    const HistoryEntry& entry = history.At(0);
    const auto [request, reply] = ExchangeFileNames(entry);
    // The slash, the space and the question mark each become an underscore. The one from the
    // question mark meets the separator, which gives the double underscore.
    EXPECT_EQ(request, "00000012_Card_Data_Coll__request.xml");
    EXPECT_EQ(reply, "00000012_Card_Data_Coll__reply.xml");

    std::string error;
    ASSERT_TRUE(SaveExchange(entry, dir.Path(), error)) << error;
    EXPECT_EQ(dir.Read(request), entry.request);
    EXPECT_EQ(dir.Read(reply), entry.reply);

    // A folder that does not exist makes the save fail with its path in the error, and the folder
    // is not created on the way.
    EXPECT_FALSE(SaveExchange(entry, dir.Path() / "missing", error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

// The run so far is what has ended: a press still running is left out, and one has to end
// before there is anything to save. The file is replaced whole, and none is written where it
// cannot be.
TEST(ExchangeFilesTest, SaveAsScenarioWritesThePressesThatEnded) {
    TempDir dir;
    CExchangeHistory history;
    CHistoryDlg dlg(history, nullptr);
    std::string error;
    history.SetOpeningValues({{IDC_AMOUNT, "1.00", true}});
    // An exchange belongs to the press begun before it, so the order is BeginPress, Record,
    // EndPress.
    history.BeginPress(IDC_AUTHORIZATION, {}, {{IDC_AMOUNT, "12.34", true}});
    history.Record(Exchange(1, Directive("Authorization"), Reply("Approved", "", "APPROVED")));
    // Saving is offered while the first press is still running, so SaveScenario has to make its
    // own check and refuse with a message.
    EXPECT_TRUE(dlg.SaveScenarioEnabled());
    EXPECT_FALSE(dlg.SaveScenario(dir.Path() / "run.yaml", error));
    EXPECT_EQ(error, "No command has ended yet");
    history.EndPress({{IDC_AMOUNT, "12.34", true}});
    // This press has an exchange but never gets its EndPress, so the saved text must not mention
    // BatchClose.
    history.BeginPress(IDC_BATCH_CLOSE, {}, {{IDC_AMOUNT, "12.34", true}});  // half done
    history.Record(Exchange(2, Directive("BatchSummary"), Reply("Success", "", "Summary")));

    // The old file is made far longer than the scenario. If the new text were written over its
    // start without cutting the rest, some of the @ signs would remain.
    dir.Write("run.yaml", std::string(10000, '@'));
    ASSERT_TRUE(dlg.SaveScenario(dir.Path() / "run.yaml", error)) << error;
    const std::string text = dir.Read("run.yaml");
    // The scenario is named after the file without its extension: run.yaml gives "run".
    EXPECT_NE(text.find("scenario: \"run\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Amount\": \"12.34\""), std::string::npos) << text;
    EXPECT_NE(text.find("press: \"Authorization\""), std::string::npos) << text;
    EXPECT_EQ(text.find("BatchClose"), std::string::npos) << text;
    EXPECT_EQ(text.find('@'), std::string::npos);  // nothing left of the longer file

    EXPECT_FALSE(dlg.SaveScenario(dir.Path() / "missing" / "run.yaml", error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

}  // namespace
