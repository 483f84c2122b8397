// Status reports reaching the Win32 window by WM_COPYDATA from another thread, as the checkout
// server or another program sends them, and the progress list that shows them.

#include <gtest/gtest.h>

#include <string>

#include "Win32ConsoleFixture.h"
#include "platform/ReportEndpoint.h"

namespace {

const std::string kPadReport = R"({"PadState":"7","Mnemonic":"CardIn","DisplayMsg":"Insert Card"})";

// A record as it is sent: what the window answers and what the list shows after it. Only the
// two dwData values the console takes are taken; the default handling answers 0.
struct CopyDataCase {
    const char* name;
    ULONG_PTR dwData;
    std::string bytes;
    LRESULT answer;
    int rows;
    const char* mnemonic;  // of the one row
};

class Win32CopyDataTest : public Win32ConsoleTest,
                          public testing::WithParamInterface<CopyDataCase> {};

TEST_P(Win32CopyDataTest, WindowAnswersTheRecordAndListsTheReports) {
    const CopyDataCase& c = GetParam();
    EXPECT_EQ(SendCopyData(c.dwData, c.bytes), c.answer);
    ASSERT_EQ(window.GetRowCount(IDC_PROGRESS_LIST), c.rows);
    if (c.rows == 1) {
        EXPECT_FALSE(window.GetRowText(IDC_PROGRESS_LIST, 0, 0).empty());  // the time
        EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 1), "7");
        EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 2), c.mnemonic);
        EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 3), "Insert Card");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, Win32CopyDataTest,
    testing::Values(CopyDataCase{"PushedReport", 1, kPadReport, TRUE, 1, "CardIn"},
                    CopyDataCase{"PolledReport", 3, kPadReport, TRUE, 1, "CardIn(from shared mem)"},
                    CopyDataCase{"OtherDwData", 2, kPadReport, 0, 0, ""},
                    CopyDataCase{"WideDwData", ULONG_PTR{1} << 32 | 1, kPadReport, 0, 0, ""},
                    CopyDataCase{"NoData", 1, "", 0, 0, ""}),
    [](const testing::TestParamInfo<CopyDataCase>& info) { return info.param.name; });

TEST_F(Win32ConsoleTest, ReportLongerThanTheLimitIsDroppedWithARowThatSaysSo) {
    const std::string report =
        R"({"PadState":"7","Mnemonic":")" +
        std::string(platform::ReportEndpoint::kMaxReportBytes, 'M') + R"("})";
    EXPECT_EQ(SendCopyData(1, report), 0);
    ASSERT_EQ(window.GetRowCount(IDC_PROGRESS_LIST), 1);
    const std::string note = window.GetRowText(IDC_PROGRESS_LIST, 0, 3);
    EXPECT_NE(note.find(std::to_string(report.size())), std::string::npos) << note;
    EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 1), "");

    // The next report is listed as ever.
    EXPECT_EQ(SendCopyData(1, kPadReport), TRUE);
    EXPECT_EQ(window.GetRowCount(IDC_PROGRESS_LIST), 2);
}

TEST_F(Win32ConsoleTest, LongReportKeepsTheColumnsWithinTheListAndBeginTicketRestoresThem) {
    HWND list = Item(IDC_PROGRESS_LIST);
    const auto opened = window.GetListColumns(IDC_PROGRESS_LIST);
    ASSERT_EQ(opened.size(), 4u);
    // Pad State starts at its table width, or as wide as its heading needs.
    EXPECT_LE(opened[1].widthPx, TextWidthIn(list, L"Pad State") + 16);

    const std::string mnemonic(65400, 'M');
    ASSERT_TRUE(Report(1, R"({"PadState":"7","Mnemonic":")" + mnemonic +
                              R"(","DisplayMsg":"Insert Card"})"));
    EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 2), mnemonic) << "the row keeps it whole";
    RECT client{};
    ::GetClientRect(list, &client);
    for (const ListColumn& column : window.GetListColumns(IDC_PROGRESS_LIST)) {
        EXPECT_LE(column.widthPx, client.right) << column.heading;
    }

    // The whole text, cut in the list, is the tooltip of its cell.
    RECT cell{};
    cell.top = 2;  // the Mnemonic column
    cell.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    ::SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(cell.left + 10, (cell.top + cell.bottom) / 2));
    NMTTDISPINFOW tip{};
    tip.hdr.hwndFrom = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETTOOLTIPS, 0, 0));
    tip.hdr.idFrom = reinterpret_cast<UINT_PTR>(list);
    tip.hdr.code = TTN_GETDISPINFOW;
    ::SendMessageW(window.Dialog(), WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip.lpszText, nullptr);
    EXPECT_EQ(Narrow(tip.lpszText), mnemonic);

    // Begin Ticket empties the list and gives the columns their first widths again.
    Click(IDC_BEGIN_TICKET);
    EXPECT_EQ(window.GetRowCount(IDC_PROGRESS_LIST), 0);
    const auto cleared = window.GetListColumns(IDC_PROGRESS_LIST);
    for (std::size_t c = 0; c < opened.size(); ++c) {
        EXPECT_EQ(cleared[c].widthPx, opened[c].widthPx) << opened[c].heading;
    }
}

}  // namespace
