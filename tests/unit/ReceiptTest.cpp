/*
 * Checks how the numbered lines of a reply become a receipt, and how that receipt reaches both the
 * alternate log file and the operator's window. The text functions are tested with tables, while
 * ShowReceipt runs against an in-memory window and a real logger. The logger's writer works behind
 * the caller, so a file is compared only by polling for its full content or after the logger has
 * been shut down. The expected file and window texts are built separately, and both spell out the
 * merchant header, so a change to it touches both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MemoryWindow.h"
#include "TempDir.h"
#include "log/TraceLog.h"
#include "reply/Receipt.h"
#include "window/ControlIds.h"

namespace {

using namespace std::chrono_literals;

std::string Reply(const std::string& body) { return "<RStream>" + body + "</RStream>"; }

// PrintTo makes a failure report show the case's name instead of the raw fields. Most cases leave
// firstLine at 1.
struct LinesCase {
    const char* name;
    std::string reply;
    std::string receipt;
    int firstLine = 1;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }
};

class ReceiptLinesTest : public testing::TestWithParam<LinesCase> {};

// The count goes up from firstLine and ends at the first number without an element. Lines are
// joined by CR LF with none after the last, and a line left empty becomes one blank, so "....."
// turns into " ".
TEST_P(ReceiptLinesTest, NumberedLinesFromOneUpToTheFirstGap) {
    EXPECT_EQ(ReadReceiptLines(GetParam().reply, GetParam().firstLine), GetParam().receipt);
}

// Only dots at the very start go: "..  BLANKS." keeps its blanks and its final dot. A name must be
// the number as normally written, so Line01 and Line-0 never count, and of two Line1 elements the
// first wins. Starting from -1, the reader takes Line-1, Line0 and Line1 in that order wherever
// they stand. A reply without its end tag yields nothing, even though its Line1 is complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptLinesTest,
    testing::Values(
        LinesCase{"OneLineHasNoLineBreak", Reply("<Line1>TOTAL 1.00</Line1>"), "TOTAL 1.00"},
        LinesCase{"LeadingDotsAreRemoved",
                  Reply("<Line1>....APPROVED</Line1><Line2>.....</Line2><Line3>  KEEP</Line3>"
                        "<Line4>..  BLANKS.</Line4>"),
                  "APPROVED\r\n \r\n  KEEP\r\n  BLANKS."},
        LinesCase{"LinesAfterAGapAreNotRead",
                  Reply("<Line1>A</Line1><Line2>B</Line2><Line4>D</Line4>"), "A\r\nB"},
        LinesCase{"EmptyLine1IsOneBlank", Reply("<Line1/>"), " "},
        LinesCase{"NoLine1NoReceipt", Reply("<Line2>B</Line2>"), ""},
        LinesCase{"FoundAtAnyDepthInAnyOrder",
                  Reply("<Line2>B</Line2><Receipt><Line1>A</Line1></Receipt>"), "A\r\nB"},
        LinesCase{"PercentSignsStay", Reply("<Line1>100% %s %d</Line1>"), "100% %s %d"},
        LinesCase{"FirstOfEachNameAsNumbersAreWritten",
                  Reply("<Line01>x</Line01><Line1>A</Line1><Line1>y</Line1>"
                        "<Line2x>x</Line2x><Line2>B</Line2><Line-0>x</Line-0><Line3/>"),
                  "A\r\nB\r\n "},
        LinesCase{"FromAnyFirstNumber",
                  Reply("<Line1>c</Line1><Line-0>x</Line-0><Line0>b</Line0><Line-1>a</Line-1>"),
                  "a\r\nb\r\nc", -1},
        LinesCase{"NotXml", "<RStream><Line1>A</Line1>", ""}),
    [](const auto& info) { return info.param.name; });

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The result has exactly the requested width, whether the text is padded or cut.
TEST(CenterTextTest, PadsOrCutsToTheWidth) {
    const std::string text45(45, 'x');
    EXPECT_EQ(CenterText(text45, 40), std::string(40, 'x'));
    EXPECT_EQ(CenterText(text45, 45), text45);
    const std::string text40 = "1234567890123456789012345678901234567890";
    EXPECT_EQ(CenterText(text40, 40), text40);
    EXPECT_EQ(CenterText("", 40), Blanks(40));
    EXPECT_EQ(CenterText("abc", 0), "");

    // An odd blank goes in front: "MERCHANT NAME" has 13 characters, which leaves 27 of 40, split
    // as 14 before and 13 after.
    struct Fixed {
        const char* text;
        std::size_t before;
        std::size_t after;
    };
    const Fixed fixed[] = {{"MERCHANT NAME", 14, 13},        {"MERCHANT STREET", 13, 12},
                           {"CITY, STATE ZIP", 13, 12},      {"123-456-7890", 14, 14},
                           {"CardHolder Copy", 13, 12},      {"Retain this copy for", 10, 10},
                           {"statement verification", 9, 9}, {"Merchant Copy", 14, 13}};
    for (const Fixed& f : fixed) {
        EXPECT_EQ(CenterText(f.text, 40), Blanks(f.before) + f.text + Blanks(f.after)) << f.text;
    }
}

// The 24 alternate-file records of one receipt as the file holds them: each entry followed by
// a line break, every "\n" stored as CR LF.
std::string AltFileBytes(const std::string& testCase, const std::string& receipt) {
    // Each '\n' gains a CR whatever stands before it, so a receipt that already has CR LF is
    // stored with CR CR LF: "A\r\nB" becomes "A\r\r\nB" plus the entry's own CR LF.
    auto stored = [](std::string text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out + "\r\n";
    };
    const std::string header = stored(Blanks(14) + "MERCHANT NAME" + Blanks(13)) +
                               stored(Blanks(13) + "MERCHANT STREET" + Blanks(12)) +
                               stored(Blanks(13) + "CITY, STATE ZIP" + Blanks(12)) +
                               stored(Blanks(14) + "123-456-7890" + Blanks(14));
    // The cardholder's copy is the first 15 entries, ending in two empty ones, and the merchant's
    // copy the other 9. The test case appears only in the first.
    return stored("") + stored(testCase) + stored("") + header + stored("") + stored(receipt) +
           stored("") + stored(Blanks(13) + "CardHolder Copy" + Blanks(12)) +
           stored(Blanks(10) + "Retain this copy for" + Blanks(10)) +
           stored(Blanks(9) + "statement verification" + Blanks(9)) + stored("") + stored("") +
           header + stored("") + stored(receipt) + stored("") +
           stored(Blanks(14) + "Merchant Copy" + Blanks(13)) + stored("");
}

// Unlike the file, the window has no empty line between test case and header, keeps the receipt's
// line breaks as they are and ends without one.
std::string WindowText(const std::string& testCase, const std::string& receipt) {
    return "\r\n" + testCase + "\r\n" + Blanks(14) + "MERCHANT NAME" + Blanks(13) + "\r\n" +
           Blanks(13) + "MERCHANT STREET" + Blanks(12) + "\r\n" + Blanks(13) + "CITY, STATE ZIP" +
           Blanks(12) + "\r\n" + Blanks(14) + "123-456-7890" + Blanks(14) + "\r\n\r\n" + receipt;
}

// A fresh working directory with HALVORN_LOGS, a logger of the test's own and the in-memory
// window; the alternate file's name goes back to its start value afterwards.
class ShowReceiptTest : public testing::Test {
protected:
    // Members are built before this body runs, so the directory is made inside the fresh working
    // directory, and before a test writes its first entry.
    ShowReceiptTest() { std::filesystem::create_directory(kTraceLogDirectory); }
    ~ShowReceiptTest() override { log->SetAltLogName("Receipt"); }

    void Show(const std::string& testCase, const std::string& receipt) {
        // ShowReceipt is not passed the test case, so it has to be in the dialog's control before
        // the call.
        window.SetDlgItemText(IDC_TEST_CASE_INFO, testCase);
        ShowReceipt(window, *log, receipt);
    }
    // Waits until the writer has put `bytes` into a log file; false after 30 s.
    bool WaitForFile(const std::string& name, const std::string& bytes) const {
        const std::string path = std::string(kTraceLogDirectory) + "/" + name;
        // 3000 rounds of 10 ms make the 30 s. Only an exact match counts, so a half-written file
        // means another round.
        for (int i = 0; i < 3000; ++i) {
            if (dir.Read(path) == bytes) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Ends the logger's writer after its last pass, then reads a log file.
    std::string Written(const std::string& name) {
        // Without the shutdown the read could come before the last entries are written. Call it
        // after the last Show of a test, since nothing is written once the writer has ended.
        EXPECT_TRUE(log->Shutdown(30s));
        return dir.Read(std::string(kTraceLogDirectory) + "/" + name);
    }

    // Declared first, so the directory is built before the logger that writes into it and
    // destroyed after it.
    TempDir dir;
    MemoryWindow window;
    std::unique_ptr<CTraceLog> log = std::make_unique<CTraceLog>();
};

TEST_F(ShowReceiptTest, WritesBothCopiesThenShowsTheWindow) {
    // The percent signs and double blanks must reach file and window unchanged, which they would
    // not if the receipt were used as a format string.
    const std::string receipt = "APPROVED\r\n100% %s\r\n \r\nTOTAL  1.00";
    // The entries are queued before the window opens: they reach the file while it is shown.
    window.onReceipt = [&](const std::string&) {
        // Runs while ShowReceipt is still showing the window. If the entries were queued only
        // after it closed, this wait would time out.
        EXPECT_TRUE(WaitForFile("Case7.log", AltFileBytes("Case7", receipt)));
    };
    Show("Case7", receipt);

    EXPECT_EQ(window.journal, std::vector<std::string>{"Receipt"});
    ASSERT_EQ(window.receipts.size(), 1u);
    EXPECT_EQ(window.receipts[0], WindowText("Case7", receipt));
    EXPECT_EQ(Written("Case7.log"), AltFileBytes("Case7", receipt));
    EXPECT_FALSE(std::filesystem::exists("HALVORN_LOGS/Receipt.log"));
}

TEST_F(ShowReceiptTest, TwoReceiptsGoToTwoFiles) {
    // The operator closes the first window once its copies are on disk, as a person would.
    window.onReceipt = [&](const std::string&) {
        // Holds the first window open until its file is complete, so the second receipt does not
        // change the file's name before then.
        EXPECT_TRUE(WaitForFile("First.log", AltFileBytes("First", "ONE")));
        window.onReceipt = nullptr;
    };
    Show("First", "ONE");
    Show("Second", "TWO");
    EXPECT_EQ(Written("First.log"), AltFileBytes("First", "ONE"));
    // Written has already ended the writer, so this file is complete too and can be read directly.
    EXPECT_EQ(dir.Read("HALVORN_LOGS/Second.log"), AltFileBytes("Second", "TWO"));
}

struct FallbackCase {
    const char* name;
    std::string testCase;
    bool blockWithDirectory;  // HALVORN_LOGS/<test case>.log exists as a directory
    friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }
};

// The base fixture is a plain test without parameters, so the parameter comes in through
// WithParamInterface.
class ReceiptFallbackTest : public ShowReceiptTest,
                            public testing::WithParamInterface<FallbackCase> {};

// Whatever the test case, no entry is lost: an unusable name sends all 24 to Receipt.log,
// with the test case itself still written and shown as typed.
TEST_P(ReceiptFallbackTest, UnusableNameWritesReceiptLog) {
    const FallbackCase& c = GetParam();
    if (c.blockWithDirectory) {
        // Case7 is a usable name, as an earlier test shows; the directory in its place keeps the
        // log file from being opened, so the fallback must also cover a failed open. It has to
        // exist before Show.
        std::filesystem::create_directory("HALVORN_LOGS/" + c.testCase + ".log");
    }
    Show(c.testCase, "LINE");
    ASSERT_EQ(window.receipts.size(), 1u);
    EXPECT_EQ(window.receipts[0], WindowText(c.testCase, "LINE"));
    // The test case is stored like any other entry: "Case\r\n7" reads "Case\r\r\n7" in the file,
    // while the window shows it as typed.
    EXPECT_EQ(Written("Receipt.log"), AltFileBytes(c.testCase, "LINE"));
    EXPECT_FALSE(std::filesystem::exists("HALVORN_LOGS/ALTReceipt.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptFallbackTest,
    testing::Values(FallbackCase{"Empty", "", false}, FallbackCase{"Slash", "a/b", false},
                    FallbackCase{"Colon", "C:case", false},
                    FallbackCase{"LineBreak", "Case\r\n7", false},
                    FallbackCase{"Tab", "Case\t7", false},
                    FallbackCase{"TenThousandCharacters", std::string(10'000, 'c'), false},
                    FallbackCase{"NamesADirectory", "Case7", true}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiptLogNameTest, KeepsEveryOtherName) {
    TempDir dir;
    // The second name is split into two literals because a hex escape takes in each hex digit that
    // follows, and the c of "code" is one. The names "." and ".." are usable since ".log" is added
    // to them.
    const std::vector<std::string> usable = {"Case 7",
                                             "\xc3\x9cn\xc3\xaf"
                                             "code",
                                             "a.b",
                                             ".",
                                             "..",
                                             "%s%n",
                                             std::string(248, 'n')};
    for (const std::string& name : usable) {
        EXPECT_EQ(ReceiptLogName(name), name);
    }
    // 248 characters is the longest name kept; one more and the whole name is replaced, not
    // shortened.
    EXPECT_EQ(ReceiptLogName(std::string(249, 'n')), "Receipt");
}

}  // namespace
