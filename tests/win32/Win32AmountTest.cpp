// The amount fields of the Win32 window driven as a person and other programs reach them: keys
// through the system's input queue, characters and messages sent to the edit, selections, the
// clipboard, a click. Every road gives what the Linux window gives for it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Win32ConsoleFixture.h"

namespace {

// One row of the table below: the test body sets `start` and the clipboard, runs `act`, then
// compares the rest. A new way of entering an amount needs a row here and no new test code.
struct AmountCase {
    const char* name;
    const wchar_t* start;  // set into Amount first
    // The fixture comes along because `PressKeys` and the dialog belong to it. Rows that only send
    // messages leave it unnamed as `auto&`.
    std::function<void(Win32ConsoleTest&, HWND field)> act;
    // Expected in the edit and from the field object alike; its length also gives the expected
    // caret position.
    const char* shown;
    // The default is what the test body puts on the clipboard, so a row without its own value also
    // proves that its act left the clipboard alone.
    const wchar_t* clipboard = L"12.34";  // before the act, and afterwards
    bool selectedAfter = false;           // a copy keeps the selection
};

void SelectAll(HWND field) { ::SendMessageW(field, EM_SETSEL, 0, -1); }
void Message(HWND field, UINT message) { ::SendMessageW(field, message, 0, 0); }

// Where the caret is, or -1 while something is selected.
int Caret(HWND field) {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    // A position is never negative, so -1 can stand for a selection, and a row with
    // `selectedAfter` expects just that.
    return start == end ? static_cast<int>(start) : -1;
}

// A click of the left button `x` pixels into the field, as the mouse gives it.
void ClickAt(HWND field, int x) {
    RECT client{};
    ::GetClientRect(field, &client);
    // Mouse messages carry client coordinates, x in the low word and y in the high one; half the
    // height keeps the point inside the field.
    const LPARAM at = MAKELPARAM(x, client.bottom / 2);
    ::SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(field, WM_LBUTTONUP, 0, at);
}

const AmountCase kCases[] = {
    // Keys through the input queue, as typed.
    {"TabIntoTheFieldThenFiveZeroZero", L"1.00",
     [](Win32ConsoleTest& t, HWND field) {
         // TRUE asks for the previous tab stop, so the Tab key itself moves into the field. The
         // digits must replace the old amount: added to 1.00 they would show 1005.00.
         t.PressKeys(::GetNextDlgTabItem(t.window.Dialog(), field, TRUE),
                     {{VK_TAB}, {'5'}, {'0'}, {'0'}});
         EXPECT_EQ(::GetFocus(), field);
     },
     "5.00"},
    {"EndShiftLeftTwiceBackspace", L"1.25",
     [](Win32ConsoleTest& t, HWND field) {
         // A plain edit would select "25" and leave "1." behind. Here one digit goes from the
         // right, 125 to 12, so the arrows made no selection.
         t.PressKeys(field, {{VK_END}, {VK_LEFT, true}, {VK_LEFT, true}, {VK_BACK}});
     },
     "0.12"},
    {"CtrlABackspace", L"1.25",
     [](Win32ConsoleTest& t, HWND field) { t.PressKeys(field, {{'A', false, true}, {VK_BACK}}); },
     "0.12"},
    {"HomeThenDigit", L"1.25",
     [](Win32ConsoleTest& t, HWND field) { t.PressKeys(field, {{VK_HOME}, {'7'}}); }, "12.57"},
    {"KeypadDigit", L"1.25",
     [](Win32ConsoleTest& t, HWND field) {
         // The low bit of GetKeyState is the toggle. NumLock is pressed only if it was off, and
         // pressed again below to leave the keyboard as it was found.
         const bool numLock = (::GetKeyState(VK_NUMLOCK) & 1) != 0;
         if (!numLock) t.PressKeys(field, {{VK_NUMLOCK}});
         t.PressKeys(field, {{VK_NUMPAD7}});
         if (!numLock) t.PressKeys(field, {{VK_NUMLOCK}});
     },
     "12.57"},
    {"DeleteKeyIsBackspace", L"1.25",
     [](Win32ConsoleTest& t, HWND field) { t.PressKeys(field, {{VK_DELETE}}); }, "0.12"},
    {"CtrlVOverTheSelectedAmount", L"1.25",
     [](Win32ConsoleTest& t, HWND field) {
         // No keys yet: the call is there for the focus, which is settled before the selection is
         // made.
         t.PressKeys(field, {});
         SelectAll(field);
         t.PressKeys(field, {{'V', false, true}});
     },
     "12.34"},
    {"ShiftDeleteIsBackspaceOnTheSelectedAmount", L"1.25",
     [](Win32ConsoleTest& t, HWND field) {
         t.PressKeys(field, {});
         SelectAll(field);
         // In a standard edit Shift+Delete cuts. The row keeps the default clipboard, so a cut,
         // which would leave 1.25 there, fails it.
         t.PressKeys(field, {{VK_DELETE, true}});
     },
     "0.00"},
    {"CtrlBackspaceIsBackspace", L"1.25",
     [](Win32ConsoleTest& t, HWND field) { t.PressKeys(field, {{VK_BACK, false, true}}); },
     "0.12"},
    {"CtrlXCutsTheSelectedAmount", L"1.25",
     [](Win32ConsoleTest& t, HWND field) {
         t.PressKeys(field, {});
         SelectAll(field);
         t.PressKeys(field, {{'X', false, true}});
     },
     "0.00", L"1.25"},
    {"ShiftInsertPastesAtTheEnd", L"1.25",
     [](Win32ConsoleTest& t, HWND field) { t.PressKeys(field, {{VK_INSERT, true}}); }, "12512.34"},
    {"CtrlInsertCopiesTheSelectedAmount", L"1.25",
     [](Win32ConsoleTest& t, HWND field) {
         t.PressKeys(field, {});
         SelectAll(field);
         // The one act that leaves the amount selected, hence the `true` that ends the row.
         t.PressKeys(field, {{VK_INSERT, false, true}});
     },
     "1.25", L"1.25", true},
    // Characters and messages sent to the edit, as another program sends them.
    {"CharacterEntersFromTheRight", L"1.00", [](auto&, HWND f) { TypeChars(f, L"5"); }, "10.05"},
    {"CharacterOverTheSelectedAmount", L"1.00",
     [](auto&, HWND f) {
         SelectAll(f);
         TypeChars(f, L"5");
     },
     "0.05"},
    {"CharacterOverPartOfTheAmount", L"1.25",
     [](auto&, HWND f) {
         ::SendMessageW(f, EM_SETSEL, 2, 4);
         // Positions 2 to 4 are "25", so the digit 1 stays and 9 follows it: 19, shown as 0.19.
         TypeChars(f, L"9");
     },
     "0.19"},
    {"ArrowKeysMoveNothing", L"1.25",
     [](auto&, HWND f) {
         ::SendMessageW(f, WM_KEYDOWN, VK_LEFT, 1);
         ::SendMessageW(f, WM_KEYDOWN, VK_HOME, 1);
         // Were the caret moved to the front, 7 would not land last; 1257 shows that digits still
         // enter from the right.
         TypeChars(f, L"7");
     },
     "12.57"},
    {"LetterIsRefused", L"1.00", [](auto&, HWND f) { TypeChars(f, L"a"); }, "1.00"},
    {"PointAndMinusAreRefused", L"1.00", [](auto&, HWND f) { TypeChars(f, L".-"); }, "1.00"},
    {"OnlyTheDigitsOfAMixGoIn", L"1.00", [](auto&, HWND f) { TypeChars(f, L"1a2"); }, "100.12"},
    {"BackspaceRemovesOneDigit", L"1.00", [](auto&, HWND f) { TypeChars(f, L"\b"); }, "0.10"},
    {"BackspaceRemovesTheSelectedAmount", L"1.25",
     [](auto&, HWND f) {
         SelectAll(f);
         TypeChars(f, L"\b");
     },
     "0.00"},
    // Nine characters after the leading zeros at most, the point included.
    {"TooLongIsRefused", L"1.00", [](auto&, HWND f) { TypeChars(f, L"1234567"); }, "100123.45"},
    {"PasteWithoutASelectionGoesInAtTheEnd", L"1.25", [](auto&, HWND f) { Message(f, WM_PASTE); },
     "12512.34"},
    {"PasteOverTheSelectedAmount", L"1.25",
     [](auto&, HWND f) {
         SelectAll(f);
         Message(f, WM_PASTE);
     },
     "12.34"},
    {"PastedLettersAreRefused", L"1.00",
     [](auto&, HWND f) {
         SetClipboardText(L"abc");
         Message(f, WM_PASTE);
     },
     "1.00", L"abc"},
    {"ReplacedSelectionTakesDigitsOnly", L"1.25",
     [](auto&, HWND f) {
         // EM_REPLACESEL brings text without any key or character message, and it is filtered too:
         // z is dropped and 7 becomes 0.07.
         SelectAll(f);
         ::SendMessageW(f, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"7z"));
     },
     "0.07"},
    {"CutWithoutASelectionDoesNothing", L"1.00", [](auto&, HWND f) { Message(f, WM_CUT); },
     "1.00"},
    {"CutTakesTheSelectedAmount", L"1.25",
     [](auto&, HWND f) {
         SelectAll(f);
         Message(f, WM_CUT);
     },
     "0.00", L"1.25"},
    {"ClearRemovesOneDigit", L"1.00", [](auto&, HWND f) { Message(f, WM_CLEAR); }, "0.10"},
    {"UndoDoesNothing", L"1.00",
     [](auto&, HWND f) {
         // The typed 4 gives the edit something to undo; the amount must stay at 10.04 and not
         // return to 1.00.
         TypeChars(f, L"4");
         Message(f, WM_UNDO);
     },
     "10.04"},
    {"ClickLeavesTheCaretAtTheEnd", L"1.25",
     [](auto&, HWND f) {
         // Three pixels in is near the left edge, where a plain edit would put the caret before
         // the text. It must be at 4, the length of "1.25".
         ClickAt(f, 3);
         EXPECT_EQ(Caret(f), 4);
         TypeChars(f, L"9");
     },
     "12.59"},
    // Only what the operator does is filtered, never what the program sets.
    {"ProgramsTextIsFormatted", L"1.00",
     [](auto&, HWND f) { ::SendMessageW(f, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc")); },
     "a.bc"},
};

class Win32AmountFieldTest : public Win32ConsoleTest,
                             public testing::WithParamInterface<AmountCase> {};

TEST_P(Win32AmountFieldTest, EveryRoadGivesWhatTheLinuxFieldGives) {
    const AmountCase& c = GetParam();
    HWND field = Item(IDC_AMOUNT);
    // This is text set by the program, so it is formatted but not filtered; the starting values
    // already have the form of an amount.
    SetText(IDC_AMOUNT, c.start);
    // The clipboard belongs to the whole desktop, so without a known text in it neither the pastes
    // nor the check afterwards would mean anything.
    ASSERT_TRUE(SetClipboardText(L"12.34"));

    c.act(*this, field);

    EXPECT_EQ(Text(IDC_AMOUNT), c.shown);
    // The text on the screen and the amount the console's code reads must not drift apart.
    EXPECT_EQ(dlg.AmountField(IDC_AMOUNT)->GetAmountText(), c.shown);
    EXPECT_EQ(ClipboardText(), c.clipboard);
    EXPECT_EQ(Caret(field), c.selectedAfter ? -1 : static_cast<int>(std::string(c.shown).size()))
        << "the caret belongs at the end";
}

INSTANTIATE_TEST_SUITE_P(Roads, Win32AmountFieldTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AmountCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return info.param.name;
                         });

TEST_F(Win32ConsoleTest, TabIntoAmountAndTypedDigitsAreTheAmountSent) {
    // Queued before the click, because the request runs within it.
    control.PushReply(kApproval);
    // From the control before Amount in the tab order.
    PressKeys(::GetNextDlgTabItem(window.Dialog(), Item(IDC_AMOUNT), TRUE),
              {{VK_TAB}, {'5'}, {'0'}, {'0'}});
    Click(IDC_AUTHORIZATION);
    const std::string request = control.LastRequest();
    EXPECT_NE(request.find("<Purchase>5.00</Purchase>"), std::string::npos) << request;
}

}  // namespace
