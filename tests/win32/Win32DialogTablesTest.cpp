// Every secondary window of the Win32 view is built from its table: opened the way the console
// opens it, each has one control per row, in the row's order, with the row's ID, window class
// and text, at the row's rectangle (the dialog units converted by the window's own font), and
// shown and enabled as the row says.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Win32ConsoleFixture.h"
#include "win32/Win32Dialogs.h"
#include "window/ControlTable.h"
#include "window/DialogTables.h"

namespace {

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

const wchar_t* ExpectedClass(DialogKind kind) {
    switch (kind) {
        case DialogKind::DefaultButton:
        case DialogKind::Button:
        case DialogKind::CheckBox:
            return L"Button";
        case DialogKind::Label:
        case DialogKind::Text:
        case DialogKind::Icon:
            return L"Static";
        case DialogKind::UpDown:
            return UPDOWN_CLASSW;
        case DialogKind::ReportList:
            return WC_LISTVIEWW;
        case DialogKind::XmlPane:
            return L"ListBox";
        default:
            return L"Edit";
    }
}

// What the window holds against its table, its client area `extraWidth` and `extraHeight`
// pixels larger than the template's; "" when it holds to it, else the first difference.
std::string Differences(HWND window, const DialogSpec& spec, bool checkStates, int extraWidth = 0,
                        int extraHeight = 0) {
    if (TextOf(window) != spec.caption) return "caption " + TextOf(window);
    HWND child = ::GetWindow(window, GW_CHILD);
    for (const DialogControl& row : spec.controls) {
        const std::string what = std::string(row.name) + " " + std::to_string(row.id) + ": ";
        if (child == nullptr) return what + "missing";
        if (::GetDlgCtrlID(child) != row.id) return what + "id " + std::to_string(::GetDlgCtrlID(child));
        if (::lstrcmpiW(ClassOf(child).c_str(), ExpectedClass(row.kind)) != 0) {
            return what + "class " + Narrow(ClassOf(child));
        }
        // Place and size are converted apart, as the dialog manager converts them.
        RECT expected{row.rect.x, row.rect.y, row.rect.width, row.rect.height};
        ::MapDialogRect(window, &expected);
        const DialogRect grown =
            Grown({expected.left, expected.top, expected.right, expected.bottom}, row.growth,
                  extraWidth, extraHeight);
        expected = {grown.x, grown.y, grown.x + grown.width, grown.y + grown.height};
        RECT actual{};
        ::GetWindowRect(child, &actual);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&actual), 2);
        // An up-down sits at its edit's right edge, inside the edit's rectangle, which gives it
        // room; the rest are where the table puts them.
        const bool buddied = row.kind == DialogKind::UpDown || row.kind == DialogKind::TimeoutEdit;
        if (!buddied && !::EqualRect(&expected, &actual)) return what + "rectangle";
        const bool captioned = row.kind == DialogKind::DefaultButton ||
                               row.kind == DialogKind::Button ||
                               row.kind == DialogKind::CheckBox || row.kind == DialogKind::Label;
        if (captioned && TextOf(child) != row.text) return what + "text " + TextOf(child);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        if (((style & WS_VISIBLE) == 0) != ((row.flags & kHidden) != 0)) return what + "shown";
        if (checkStates && ((style & WS_DISABLED) != 0) != ((row.flags & kDisabled) != 0)) {
            return what + "enabled";
        }
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
    return child == nullptr ? "" : "a control more than the table has";
}

// A modal window the console opens, and how.
struct ModalCase {
    const char* name;
    const DialogSpec& (*table)();
    std::function<void(Win32ConsoleTest&)> open;
};

class Win32ModalTableTest : public Win32ConsoleTest, public testing::WithParamInterface<ModalCase> {};

TEST_P(Win32ModalTableTest, WindowIsBuiltFromItsTable) {
    const ModalCase& c = GetParam();
    const DialogSpec& spec = c.table();
    const DWORD thread = ::GetCurrentThreadId();
    std::string differences = "not opened";
    WhileDriving([&] { c.open(*this); },
                 [&] {
                     HWND modal = WaitForWindow(
                         [&] { return FindThreadWindow(thread, Widen(spec.caption)); });
                     if (modal == nullptr) {
                         ::PostThreadMessageW(thread, WM_QUIT, 0, 0);  // ends the modal loop
                         return;
                     }
                     differences = Differences(modal, spec, true);
                     ::SendMessageW(modal, WM_CLOSE, 0, 0);
                 });
    EXPECT_EQ(differences, "");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Win32ModalTableTest,
    testing::Values(
        ModalCase{"AboutBox", AboutBoxTable,
                  [](Win32ConsoleTest& t) {
                      ::SendMessageW(t.window.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
                  }},
        ModalCase{"Receipt", ReceiptTable,
                  [](Win32ConsoleTest& t) {
                      t.control.PushReply("<RStream><PrintData><Line1>SALE</Line1></PrintData>"
                                          "</RStream>");
                      t.Click(IDC_SERVER_VERSION);
                  }},
        ModalCase{"AnswerSetup", AnswerSetupTable,
                  [](Win32ConsoleTest& t) { t.Click(IDC_GET_ANSWER); }},
        ModalCase{"AcceptTerms", AcceptTermsTable,
                  [](Win32ConsoleTest& t) { t.Click(IDC_ACCEPT_TERMS); }}),
    [](const testing::TestParamInfo<ModalCase>& info) { return info.param.name; });

TEST_F(Win32ConsoleTest, PleaseWaitAndHistoryWindowsAreBuiltFromTheirTables) {
    Win32PleaseWait pleaseWait(window.Dialog(), window.Ui(), [] {});
    ASSERT_TRUE(pleaseWait.valid());
    EXPECT_EQ(Differences(pleaseWait.Window(), PleaseWaitTable(), true), "");

    ::SendMessageW(window.Dialog(), WM_SYSCOMMAND, IDM_HISTORY, 0);
    ASSERT_NE(window.History(), nullptr);
    // Its logic sets its buttons' states when it attaches. A larger window gives its list and
    // panes the room, as each row's growth says.
    HWND history = window.History()->Window();
    EXPECT_EQ(Differences(history, HistoryTable(), false), "");
    RECT frame{};
    ::GetWindowRect(history, &frame);
    ::SetWindowPos(history, nullptr, 0, 0, frame.right - frame.left + 200,
                   frame.bottom - frame.top + 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Differences(history, HistoryTable(), false, 200, 100), "");
}

}  // namespace
