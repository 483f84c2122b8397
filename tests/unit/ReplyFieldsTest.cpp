#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "MemoryWindow.h"
#include "TempDir.h"
#include "bridge/ControlBridge.h"
#include "log/TraceLog.h"
#include "platform/TextEncoding.h"
#include "reply/ReplyFields.h"
#include "window/AmountEdit.h"
#include "window/ControlIds.h"

namespace {

using namespace std::chrono_literals;

// The value InterpretReply must return is in parsed. A field absent from changed must still hold
// its old text, so an empty map means that nothing was written.
struct InterpretCase {
    const char* name;
    std::string reply;
    bool parsed;
    std::map<int, std::string> changed;  // fields that differ from what the window held before
    std::size_t receipts;
    // GoogleTest picks up this overload when it prints a parameter, and so shows the short name
    // instead of a dump of the object's bytes.
    friend void PrintTo(const InterpretCase& c, std::ostream* os) { *os << c.name; }
};

// The in-memory window with its amount field bound and every reply field holding an earlier
// value; a logger of the test's own in a fresh working directory.
class InterpretReplyTest : public testing::TestWithParam<InterpretCase> {
protected:
    InterpretReplyTest() {
        std::filesystem::create_directory(kTraceLogDirectory);
        // The edit is attached before the old values are set, so "1.00" is written to a bound
        // field, just as a Purchase is later.
        window.SubclassAmountEdit(IDC_AMOUNT, amount);
        for (const auto& [id, text] : before) window.SetDlgItemText(id, text);
    }
    ~InterpretReplyTest() override {
        // Shutdown comes before the members are destroyed. They go in reverse order of
        // declaration, so the log ends before the directory does.
        log->Shutdown(30s);
        log->SetAltLogName("Receipt");
    }

    // This map is also the list of fields ExpectCopied looks at: one missing here would go
    // unchecked even if a case named it in changed.
    const std::map<int, std::string> before = {
        {IDC_AMOUNT, "1.00"},           {IDC_REFERENCE_NO, "old ref"},
        {IDC_AUTH_CODE, "old auth"},    {IDC_ACQ_REF_DATA, "old acq"},
        {IDC_PROCESS_DATA, "old proc"}, {IDC_RECORD_NUMBER, "old rec"},
        {IDC_TEXT_RESPONSE, "old text"}};
    TempDir dir;
    MemoryWindow window;
    CAmountEdit amount;
    std::unique_ptr<CTraceLog> log = std::make_unique<CTraceLog>();

    void ExpectCopied(const InterpretCase& c) {
        EXPECT_EQ(InterpretReply(window, *log, c.reply), c.parsed);
        for (const auto& [id, text] : before) {
            const auto changed = c.changed.find(id);
            EXPECT_EQ(window.GetDlgItemText(id),
                      changed == c.changed.end() ? text : changed->second)
                << id;
        }
        // The bound edit must agree with the window whether the amount was replaced or refused.
        // After the ten-digit Purchase both still read 1.00.
        EXPECT_EQ(amount.GetAmountText(), window.GetDlgItemText(IDC_AMOUNT));
        EXPECT_EQ(window.receipts.size(), c.receipts);
    }
};

TEST_P(InterpretReplyTest, CopiesTheElementsItFinds) { ExpectCopied(GetParam()); }

// The wrapper puts 50 characters in front of body. CutShort depends on this: its limit of 60 keeps
// ten characters of the body and ends just after the slash of RefNo's closing tag.
std::string Reply(const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n" + body +
           "\t</CmdResponse>\r\n</RStream>\r\n";
}

// RefNo sits at the bottom of the nesting and TextResponse behind it at the top level, so finding
// both means going all the way down and coming back up.
std::string Deep(int depth) {
    std::string xml = "<RStream>";
    for (int i = 0; i < depth; ++i) xml += "<a>";
    xml += "<RefNo>deep</RefNo>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml + "<TextResponse>after</TextResponse></RStream>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterpretReplyTest,
    testing::Values(
        InterpretCase{"AllSeven",
                      Reply("<CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
                            "<RefNo>0042</RefNo><AuthCode>A1</AuthCode><AcqRefData>aq</AcqRefData>"
                            "<ProcessData>|00|</ProcessData><RecordNo>tok/1+</RecordNo>"
                            "<Purchase>12.34</Purchase>"),
                      true,
                      {{IDC_AMOUNT, "12.34"},
                       {IDC_REFERENCE_NO, "0042"},
                       {IDC_AUTH_CODE, "A1"},
                       {IDC_ACQ_REF_DATA, "aq"},
                       {IDC_PROCESS_DATA, "|00|"},
                       {IDC_RECORD_NUMBER, "tok/1+"},
                       {IDC_TEXT_RESPONSE, "AP"}},
                      0},
        InterpretCase{"EmptyElementEmptiesMissingKeeps",
                      Reply("<RefNo></RefNo><AuthCode/>"),
                      true,
                      {{IDC_REFERENCE_NO, ""}, {IDC_AUTH_CODE, ""}},
                      0},
        InterpretCase{"DeclinedStillCopies",
                      Reply("<CmdStatus>Declined</CmdStatus><RecordNo>r9</RecordNo>"
                            "<AcqRefData>k</AcqRefData>"),
                      true,
                      {{IDC_RECORD_NUMBER, "r9"}, {IDC_ACQ_REF_DATA, "k"}},
                      0},
        InterpretCase{"FirstInDocumentOrder",
                      Reply("<Inner><RefNo>inner</RefNo></Inner><RefNo>later</RefNo>"),
                      true,
                      {{IDC_REFERENCE_NO, "inner"}},
                      0},
        InterpretCase{"BridgeErrorReply",
                      g_createFailedReply,
                      true,
                      {{IDC_TEXT_RESPONSE,
                        "Failed to Create hlvEMVX.ocx you may need to "
                        "reinstall the product - Fatal Error!"}},
                      0},
        InterpretCase{"PurchaseNormalisedAsTyped",
                      Reply("<Purchase>7.5</Purchase>"),
                      true,
                      {{IDC_AMOUNT, "0.75"}},
                      0},
        InterpretCase{
            "PurchaseTooLongKeepsTheAmount", Reply("<Purchase>1234567890</Purchase>"), true, {}, 0},
        InterpretCase{"ReceiptWhenLine1",
                      Reply("<Line1>A</Line1><TextResponse>T</TextResponse>"),
                      true,
                      {{IDC_TEXT_RESPONSE, "T"}},
                      1},
        InterpretCase{"NoReceiptWithoutLine1", Reply("<Line2>B</Line2>"), true, {}, 0},
        // Bytes that are not UTF-8 make a reply that is not XML where the process's text is
        // UTF-8 (Linux); in the ANSI code page 1252 of the Windows tests they are letters.
        platform::ProcessTextIsUtf8()
            ? InterpretCase{"BytesNotOfTheLocale",
                            Reply("<TextResponse>caf\xe9\xff</TextResponse>"), false, {}, 0}
            : InterpretCase{"BytesNotOfTheLocale",
                            Reply("<TextResponse>caf\xe9\xff</TextResponse>"),
                            true,
                            {{IDC_TEXT_RESPONSE, "caf\xe9\xff"}},
                            0},
        InterpretCase{"PlainText", "APPROVED RefNo=1", false, {}, 0},
        InterpretCase{"Empty", "", false, {}, 0},
        InterpretCase{"CutShort", Reply("<RefNo>1</RefNo>").substr(0, 60), false, {}, 0},
        InterpretCase{
            "SecondDocumentBehind",
            Reply("<RefNo>1</RefNo><Line1>A</Line1>") + "<RStream><RefNo>2</RefNo></RStream>",
            false,
            {},
            0}),
    [](const auto& info) { return info.param.name; });

// The deep replies are made in their test, not in the table: every process of this
// executable registers the table.
class InterpretDeepReplyTest : public InterpretReplyTest {};

// A search that called itself once per level would need 100,000 stack frames here. The case is
// passed directly because GetParam works only in a TEST_P.
TEST_F(InterpretDeepReplyTest, NestedDeep) {
    ExpectCopied({"NestedDeep",
                  Deep(100'000),
                  true,
                  {{IDC_REFERENCE_NO, "deep"}, {IDC_TEXT_RESPONSE, "after"}},
                  0});
}

// The opening tags and RefNo take 300,028 characters, so the cut at 500,000 leaves 49,993 of the
// 100,000 inner elements closed. RefNo is complete by then and still must not be copied.
TEST_F(InterpretDeepReplyTest, NestedDeepCutShort) {
    ExpectCopied({"NestedDeepCutShort", Deep(100'000).substr(0, 500'000), false, {}, 0});
}

// A reply of 50 MB whose 20,000 receipt lines stand after 900,000 other elements: each lookup
// is one step, not one pass over the document, so the receipt comes back instead of a hang.
TEST(InterpretHugeReplyTest, FiftyMegabytesMakeOneReceipt) {
    TempDir dir;
    std::filesystem::create_directory(kTraceLogDirectory);
    CTraceLog log;
    MemoryWindow window;
    std::string reply = "<RStream><TextResponse>big</TextResponse>";
    // One filler is 8 + 40 + 9 = 57 bytes, so 900,000 of them make 51,300,000 bytes, enough for
    // the size check below.
    const std::string filler = "<Filler>" + std::string(40, 'f') + "</Filler>";
    for (int i = 0; i < 900'000; ++i) reply += filler;
    constexpr int kLines = 20'000;
    std::string receipt;
    for (int n = 1; n <= kLines; ++n) {
        const std::string line = "L" + std::to_string(n);
        reply += "<Line" + std::to_string(n) + ">" + line + "</Line" + std::to_string(n) + ">";
        // The separator goes in front of each line but the first, so the expected text has no line
        // break at its end.
        receipt += (n == 1 ? "" : "\r\n") + line;
    }
    reply += "</RStream>";
    ASSERT_GT(reply.size(), 50'000'000u);

    EXPECT_TRUE(InterpretReply(window, log, reply));
    EXPECT_EQ(window.GetDlgItemText(IDC_TEXT_RESPONSE), "big");
    ASSERT_EQ(window.receipts.size(), 1u);
    // Only the tail is compared: the lines must stand in numeric order behind a blank line,
    // whatever the receipt holds above them.
    EXPECT_TRUE(window.receipts[0].ends_with("\r\n\r\n" + receipt));
    log.Shutdown(30s);
    log.SetAltLogName("Receipt");
}

}  // namespace
