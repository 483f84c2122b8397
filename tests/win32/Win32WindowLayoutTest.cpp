// What the Win32 windows show of the texts they are given: every amount field its largest
// amount, the cancel result its longest text on one line, the Receipt window its lines unbroken.

#include <gtest/gtest.h>

#include <string>

#include "Win32ConsoleFixture.h"
#include "window/DialogTables.h"
#include "window/ControlTable.h"

namespace {

TEST_F(Win32ConsoleTest, EveryAmountFieldShowsItsLargestAmountWhole) {
    for (const ControlSpec& spec : ConsoleControls()) {
        if (spec.kind != ControlKind::AmountEdit) continue;
        SCOPED_TRACE(spec.label);
        HWND field = Item(spec.id);
        ::EnableWindow(field, TRUE);
        SetText(spec.id, L"12345678");
        ASSERT_EQ(Text(spec.id), "123456.78");
        RECT shown{};  // the edit's formatting rectangle: where its text is drawn
        ::SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
        EXPECT_LE(TextWidthIn(field, L"123456.78"), shown.right - shown.left);
    }
}

TEST_F(Win32ConsoleTest, CancelResultShowsEachResultWholeOnOneLine) {
    HWND result = Item(IDC_CANCEL_RESULT);
    // The opening reset finds no checkout server in the test's name space.
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "OPEN Cancel Event Fails - Tillgate running?");
    for (const wchar_t* text :
         {L"OPEN Cancel Event Fails - Tillgate running?", L"RESET Cancel Event returns FALSE",
          L"SET Cancel Event returns FALSE", L"RESET Cancel Event returns TRUE"}) {
        SCOPED_TRACE(Narrow(text));
        SetText(IDC_CANCEL_RESULT, text);
        RECT client{};
        ::GetClientRect(result, &client);
        EXPECT_LE(TextWidthIn(result, text), client.right);
        // One line: a second would not fit.
        RECT drawn = client;
        HDC dc = ::GetDC(result);
        HGDIOBJ old = ::SelectObject(
            dc, reinterpret_cast<HFONT>(::SendMessageW(result, WM_GETFONT, 0, 0)));
        const int height = ::DrawTextW(dc, text, -1, &drawn, DT_CALCRECT | DT_WORDBREAK);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        ::SelectObject(dc, old);
        ::ReleaseDC(result, dc);
        EXPECT_EQ(height, metrics.tmHeight) << "the text breaks onto a second line";
        EXPECT_GE(client.bottom, metrics.tmHeight);
    }
}

TEST_F(Win32ConsoleTest, ReceiptWindowBreaksNoLine) {
    SetText(IDC_TEST_CASE_INFO, L"Sale with a tip, a cash back and a surcharge, card inserted");
    control.PushReply(
        "<RStream><CmdResponse><TextResponse>AP*</TextResponse></CmdResponse><PrintData>"
        "<Line1>DATE: 12/31/2026        TIME: 14:42:56</Line1>"
        "<Line2>CARD # XXXXXXXXXXXX1234      INSERTED</Line2>"
        "<Line3>AMOUNT                      USD$25.00</Line3></PrintData></RStream>");
    const DWORD thread = ::GetCurrentThreadId();
    std::string text;
    LRESULT lines = 0;
    WhileDriving([&] { Click(IDC_SERVER_VERSION); },
                 [&] {
                     HWND receipt = WaitForWindow(
                         [&] { return FindThreadWindow(thread, Widen(kReceiptCaption)); });
                     if (receipt == nullptr) {
                         ::PostThreadMessageW(thread, WM_QUIT, 0, 0);  // ends the modal loop
                         return;
                     }
                     HWND edit = ::GetDlgItem(receipt, IDC_RECEIPT_TEXT);
                     text = TextOf(edit);
                     lines = ::SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
                     ClickFromOtherThread(::GetDlgItem(receipt, IDOK));
                 });
    ASSERT_NE(text.find("DATE: 12/31/2026        TIME: 14:42:56"), std::string::npos) << text;
    std::size_t breaks = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++breaks;
    }
    EXPECT_EQ(lines, static_cast<LRESULT>(breaks + 1)) << "the edit wraps lines of the receipt";
}

}  // namespace
