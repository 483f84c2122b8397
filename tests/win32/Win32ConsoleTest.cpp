// The Win32 console window in-process: created from its template, opened by the console's own
// logic, and driven through its controls by window messages. The payment control is the COM
// test control; the checkout server's cancel event is made in the test's own name space.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "Win32ConsoleFixture.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "window/DialogTables.h"
#include "window/ControlTable.h"

namespace {

// Compares the real window with the table it should follow, so a control added to one and not the
// other is caught here.
TEST_F(Win32ConsoleTest, TemplateHoldsEveryControlOfTheTable) {
    for (const ControlSpec& spec : ConsoleControls()) {
        // Puts the control's id into any failure message, which otherwise would not tell which
        // turn of the loop failed.
        SCOPED_TRACE(spec.id);
        HWND control = Item(spec.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(::IsWindowEnabled(control) != FALSE, (spec.flags & kDisabled) == 0);
        // The style bit belongs to the control alone; IsWindowVisible would also depend on its
        // parents being shown.
        EXPECT_EQ((::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0,
                  (spec.flags & kHidden) == 0);
        // Other kinds can hold text that the console puts in at run time, such as the handle in
        // "My HWND", so their text is not compared.
        if (spec.kind == ControlKind::PushButton || spec.kind == ControlKind::CheckBox) {
            EXPECT_EQ(Text(spec.id), spec.text);
        }
        // Nothing lies outside the window.
        RECT inner{};
        // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into
        // the dialog's client area, whose own top left is 0, 0, so the four edges can be compared
        // directly.
        RECT client{};
        ::GetWindowRect(control, &inner);
        ::MapWindowPoints(nullptr, window.Dialog(), reinterpret_cast<POINT*>(&inner), 2);
        ::GetClientRect(window.Dialog(), &client);
        EXPECT_GE(inner.left, 0);
        EXPECT_GE(inner.top, 0);
        EXPECT_LE(inner.right, client.right);
        // The height given to a drop-down list also covers the part that opens, so its bottom edge
        // says nothing about the layout.
        if (spec.kind != ControlKind::DropDownList) {
            EXPECT_LE(inner.bottom, client.bottom);
        }
    }
    EXPECT_EQ(TextOf(window.Dialog()), kConsoleCaption);
    EXPECT_EQ(window.GetItemCount(IDC_TICKET_TYPE), static_cast<int>(TicketTypeItems().size()));
    EXPECT_EQ(Text(IDC_TICKET_TYPE), "Sale");  // opened at the first item
    wchar_t className[64] = {};
    ::GetClassNameW(Item(IDC_PROGRESS_LIST), className, 64);
    EXPECT_STREQ(className, WC_LISTVIEWW);
    EXPECT_TRUE(::GetWindowLongW(Item(IDC_PROGRESS_LIST), GWL_STYLE) & LVS_REPORT);
    const auto extended =
        ::SendMessageW(Item(IDC_PROGRESS_LIST), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    // The mask drops other extended styles, and comparing with both flags requires the two
    // together.
    EXPECT_EQ(extended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
              LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    const auto columns = window.GetListColumns(IDC_PROGRESS_LIST);
    // Stops the test here on a wrong count, since `columns[3]` below would otherwise read past the
    // end.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].heading, "Time");
    EXPECT_EQ(columns[3].heading, "Display Msg");
    // The window's handle is its dialog's, shown in "My HWND".
    char shown[32];
    // A 32-bit handle has at most ten digits, so with brackets and the closing zero it takes 13 of
    // the 32 characters.
    std::snprintf(shown, sizeof shown, "[%lu]", window.WindowHandle());
    EXPECT_EQ(Text(IDC_MY_HWND), shown);
}

// The whole way there and back: fields to request, request to control, reply to fields.
TEST_F(Win32ConsoleTest, RequestIsComposedFromTheFieldsAndTheReplyReadBack) {
    HWND amount = Item(IDC_AMOUNT);
    // Three backspaces take an amount such as 1.00 through 0.10 and 0.01 to 0.00; then 2500 enters
    // from the right as 25.00.
    TypeChars(amount, L"\b\b\b2500");
    SetText(IDC_INVOICE_NO, L"INV42");
    SetText(IDC_OPERATOR_ID, L"op7");
    // The reply has to be waiting before the click, since the control is called while the click is
    // being handled.
    control.PushReply(kApproval);

    // BM_CLICK is sent, not posted, so the request is over and the reply is in the fields when
    // this returns.
    Click(IDC_AUTHORIZATION);

    const std::string request = control.LastRequest();
    EXPECT_NE(request.find("<Purchase>25.00</Purchase>"), std::string::npos) << request;
    EXPECT_NE(request.find("<InvoiceNo>INV42</InvoiceNo>"), std::string::npos) << request;
    EXPECT_NE(request.find("<OperatorID>op7</OperatorID>"), std::string::npos) << request;
    EXPECT_EQ(Text(IDC_AUTH_CODE), "A1B2C3");
    // The leading zeros must survive: the reference is text and not a number.
    EXPECT_EQ(Text(IDC_REFERENCE_NO), "0042");
    EXPECT_EQ(Text(IDC_ACQ_REF_DATA), "aABC");
    EXPECT_EQ(Text(IDC_RECORD_NUMBER), "RN77");
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "AP*");
    // The reply's Purchase is 25.00 as well, so this holds whether the field was left alone or
    // filled again.
    EXPECT_EQ(Text(IDC_AMOUNT), "25.00");
    // A request disables the main window and shows Please Wait; both must be undone by the time
    // the click returns.
    EXPECT_TRUE(::IsWindowEnabled(window.Dialog()));
    EXPECT_EQ(window.PleaseWaitWindow(), nullptr);
}

// The fixture has already ticked the box that suppresses dialogs, so this second click unticks it
// and brings the message boxes back. While one is up, its modal loop is what runs in the window's
// thread, and the report has to get through that loop.
TEST_F(Win32ConsoleTest, ReportArrivingWhileAMessageBoxIsUpIsShownAtOnce) {
    ::SendMessageW(Item(IDC_SUPPRESS_DIALOGS), BM_CLICK, 0, 0);  // the request and reply shown
    // Taken here because the driving function below runs on another thread, where the same call
    // would give the wrong id.
    const DWORD thread = ::GetCurrentThreadId();
    const unsigned long handle = window.WindowHandle();
    bool taken = false;
    // Stays -1 if no box comes up, so the check for 1 at the end fails rather than passing by
    // chance.
    LRESULT rowsWhileUp = -1;
    int boxes = 0;
    WhileDriving(
        [&] { Click(IDC_END_TICKET); },
        [&] {
            HWND list = Item(IDC_PROGRESS_LIST);
            // The request's box, then the reply's.
            for (; boxes < 2; ++boxes) {
                HWND box =
                    WaitForWindow([&] { return FindThreadWindow(thread, L"EMVTillbridgeClient"); });
                if (box == nullptr) break;
                if (boxes == 0) {
                    // Sent only under the first box, so the row has to appear before the reply is
                    // shown.
                    taken = platform::ReportEndpoint::Send(
                        handle, 1,
                        R"({"PadState":"7","Mnemonic":"CardIn","DisplayMsg":"Insert Card"})");
                    // Asks up to 200 times, 10 ms apart, so about two seconds, and stops at the
                    // first row. The box is closed only afterwards, which is what makes the count
                    // prove something.
                    for (int i = 0; i < 200 && rowsWhileUp < 1; ++i) {
                        rowsWhileUp = ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
                ::SendMessageW(box, WM_COMMAND, IDOK, 0);
                // Both boxes have the same caption, so the first must be gone before the next
                // search or it would be found twice. The lambda turns the wait round: it gives
                // null while the box exists, and the old handle merely as a sign that it is gone.
                WaitForWindow([&] { return ::IsWindow(box) ? nullptr : box; });
            }
            // Ends the modal loop if a box is missing, so that the click returns and the test
            // fails instead of hanging.
            if (boxes < 2) ::PostThreadMessageW(thread, WM_QUIT, 0, 0);
        });
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(taken);
    EXPECT_EQ(rowsWhileUp, 1) << "the report waited for the message box to close";
}

TEST_F(Win32ConsoleTest, PleaseWaitIsShownDuringTheRequestAndItsCancelSetsTheEvent) {
    // The test plays the checkout server here: the event exists before the request starts, so the
    // Cancel button has something to set.
    auto server = platform::NamedEvent::Create(kCancelEventName);
    ASSERT_TRUE(server);
    // Keeps the control inside its call until the event is set, which gives the driving function
    // time to look at the window.
    control.SetWaitForCancel(true);
    control.SetDelayMs(30000);  // the limit of the control's wait, should Cancel fail

    // Filled in while the request runs and checked after it. Each flag starts at the value that
    // fails its check, so a step that was not reached cannot pass.
    struct Seen {
        std::string label;
        bool cancelVisible = false;
        bool cancelEnabled = false;
        bool ownerEnabled = true;
        bool clicked = false;
    } seen;
    HWND pleaseWait = nullptr;
    WhileDriving([&] { Click(IDC_CARD_DATA_COLLECTION); },
                 [&] {
                     // Waits for two things at once: a request recorded by the control and a
                     // Please Wait window.
                     pleaseWait = WaitForWindow([&] {
                         // Once the control has the request, the worker is inside its call.
                         return control.LastRequest().empty() ? nullptr : window.PleaseWaitWindow();
                     });
                     // WM_QUIT is not used here as in the other tests, because it is the control's
                     // call that waits, and it waits for the event.
                     if (pleaseWait == nullptr) {
                         server->Set();  // lets the request end
                         return;
                     }
                     // Everything is read before the click, since the window goes away with the
                     // request that the click ends.
                     HWND cancel = ::GetDlgItem(pleaseWait, IDC_PLEASE_WAIT_CANCEL);
                     seen.label = TextOf(::GetDlgItem(pleaseWait, IDC_PLEASE_WAIT_LABEL));
                     seen.cancelVisible = ::IsWindowVisible(cancel);
                     seen.cancelEnabled = ::IsWindowEnabled(cancel);
                     seen.ownerEnabled = ::IsWindowEnabled(window.Dialog());
                     ClickFromOtherThread(cancel);
                     seen.clicked = true;
                 });

    // Must come first: without the window the values in `seen` are only their starting ones.
    ASSERT_NE(pleaseWait, nullptr) << "no Please Wait window while the control had the request";
    EXPECT_EQ(seen.label, "Card Data Collection Button");
    EXPECT_TRUE(seen.cancelVisible);
    EXPECT_TRUE(seen.cancelEnabled);
    EXPECT_FALSE(seen.ownerEnabled) << "the main window takes no input during a request";
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "") << "the cancelled reply is no RStream with fields";
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "SET Cancel Event returns TRUE");
    EXPECT_FALSE(::IsWindow(pleaseWait)) << "the Please Wait window goes with its request";
    EXPECT_TRUE(::IsWindowEnabled(window.Dialog()));
}

TEST_F(Win32ConsoleTest, AboutBoxOpensFromTheWindowMenu) {
    // FALSE gives the window's own copy of the menu with the items added to it; TRUE would reset
    // it to the standard one.
    HMENU menu = ::GetSystemMenu(window.Dialog(), FALSE);
    wchar_t item[128] = {};
    // The call returns the length of the text, so 0 means that the item is not there.
    ASSERT_GT(::GetMenuStringW(menu, IDM_ABOUTBOX, item, 128, MF_BYCOMMAND), 0);
    EXPECT_EQ(Narrow(item), kAboutMenuItem);

    const DWORD thread = ::GetCurrentThreadId();
    std::set<std::string> texts;
    bool found = false;
    // The message does not return until the box is closed, so finding and closing it is left to
    // the driving function.
    WhileDriving([&] { ::SendMessageW(window.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0); },
                 [&] {
                     HWND about = WaitForWindow(
                         [&] { return FindThreadWindow(thread, Widen(kAboutCaption)); });
                     if (about == nullptr) {
                         ::PostThreadMessageW(thread, WM_QUIT, 0, 0);  // ends the modal loop
                         return;
                     }
                     found = true;
                     // Walks the box's children from the first through its siblings and gathers
                     // their texts, so the version lines are found without relying on control ids.
                     for (HWND child = ::GetWindow(about, GW_CHILD); child != nullptr;
                          child = ::GetWindow(child, GW_HWNDNEXT)) {
                         texts.insert(TextOf(child));
                     }
                     ClickFromOtherThread(::GetDlgItem(about, IDOK));
                 });
    ASSERT_TRUE(found) << "no About box";
    EXPECT_TRUE(texts.count(std::string(kAboutVersionLine)));
    EXPECT_TRUE(texts.count(std::string(kAboutSecondLine)));
}

TEST_F(Win32ConsoleTest, ReceiptWindowShowsTheReceiptLines) {
    // It is the PrintData in this reply that brings up the receipt window; Server Version merely
    // serves as a command to send.
    control.PushReply(
        "<RStream><CmdResponse><TextResponse>AP*</TextResponse></CmdResponse><PrintData>"
        "<Line1>SALE</Line1><Line2>TOTAL 25.00</Line2></PrintData></RStream>");
    const DWORD thread = ::GetCurrentThreadId();
    std::string receipt;
    WhileDriving([&] { Click(IDC_SERVER_VERSION); },
                 [&] {
                     // This local `window` hides the fixture's member of that name for the rest of
                     // the lambda.
                     HWND window = WaitForWindow(
                         [&] { return FindThreadWindow(thread, Widen(kReceiptCaption)); });
                     if (window == nullptr) {
                         ::PostThreadMessageW(thread, WM_QUIT, 0, 0);  // ends the modal loop
                         return;
                     }
                     // Read before OK is clicked, because the text goes with the window.
                     receipt = TextOf(::GetDlgItem(window, IDC_RECEIPT_TEXT));
                     ClickFromOtherThread(::GetDlgItem(window, IDOK));
                 });
    // The lines after the console's merchant heading.
    EXPECT_TRUE(receipt.ends_with("\r\nSALE\r\nTOTAL 25.00")) << receipt;
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "AP*");
}

// The Answer Setup prompt of Get Answer: what the operator leaves in it goes into the request;
// closing it sends nothing.
struct PromptCase {
    const char* name;
    bool ok;                  // OK, or the close box
    // The row for the close box types a text too, so what was typed is there to be dropped.
    const wchar_t* question;  // typed over the offered one
    const char* sent;         // in the request; nullptr: no request at all
};

class Win32PromptTest : public Win32ConsoleTest, public testing::WithParamInterface<PromptCase> {};

// No reply is pushed: the test looks at what the prompt offers and at the request, not at the
// answer.
TEST_P(Win32PromptTest, AnswerSetupPromptFeedsTheRequest) {
    const PromptCase& c = GetParam();
    const DWORD thread = ::GetCurrentThreadId();
    std::string offered;
    std::string timeout;
    // The spin control writes its range through pointers to these two, which works because the
    // window lives in this process.
    int low = 0;
    int high = 0;
    WhileDriving(
        [&] { Click(IDC_GET_ANSWER); },
        [&] {
            HWND prompt = WaitForWindow([&] { return FindThreadWindow(thread, L"Answer Setup"); });
            if (prompt == nullptr) {
                ::PostThreadMessageW(thread, WM_QUIT, 0, 0);
                return;
            }
            HWND question = ::GetDlgItem(prompt, IDC_ANSWER_SETUP_QUESTION);
            // Read before the question is overwritten below, since this is the text the prompt
            // offered by itself.
            offered = TextOf(question);
            timeout = TextOf(::GetDlgItem(prompt, IDC_ANSWER_SETUP_TIMEOUT));
            ::SendMessageW(::GetDlgItem(prompt, IDC_ANSWER_SETUP_SPIN), UDM_GETRANGE32,
                           reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
            ::SendMessageW(question, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.question));
            if (c.ok) {
                ClickFromOtherThread(::GetDlgItem(prompt, IDOK));
            } else {
                ::SendMessageW(prompt, WM_CLOSE, 0, 0);
            }
        });
    // Without a prompt these strings are still empty and the range is 0 to 0, so the four checks
    // also report a prompt that did not open.
    EXPECT_EQ(offered, "Begin Payment?");
    EXPECT_EQ(timeout, "30");
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 120);
    const std::string request = control.LastRequest();
    // An empty LastRequest means that the control was given nothing.
    if (c.sent == nullptr) {
        EXPECT_EQ(request, "");
    } else {
        EXPECT_NE(request.find(c.sent), std::string::npos) << request;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Win32PromptTest,
    testing::Values(PromptCase{"OkSendsWhatWasTyped", true, L"Pay now?",
                               "<Question>Pay now?</Question>"},
                    PromptCase{"CloseBoxSendsNothing", false, L"Pay now?", nullptr}),
    [](const testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

// One exchange is made first, then listed, selected, filtered away and back, and sent again. The
// order matters, as each step uses the row and the selection left by the one before.
TEST_F(Win32ConsoleTest, HistoryWindowListsFiltersAndSendsAnExchangeAgain) {
    control.PushReply(kApproval);
    Click(IDC_AUTHORIZATION);
    HMENU menu = ::GetSystemMenu(window.Dialog(), FALSE);
    wchar_t item[128] = {};
    ASSERT_GT(::GetMenuStringW(menu, IDM_HISTORY, item, 128, MF_BYCOMMAND), 0);
    EXPECT_EQ(Narrow(item), kHistoryMenuItem);
    ::SendMessageW(window.Dialog(), WM_SYSCOMMAND, IDM_HISTORY, 0);
    ASSERT_NE(window.History(), nullptr);
    HWND history = window.History()->Window();
    ASSERT_TRUE(::IsWindowVisible(history));
    HWND list = ::GetDlgItem(history, IDC_HISTORY_LIST);
    // Asks the list anew at every call, so the same lambda serves before and after the filter and
    // Send Again.
    auto rows = [&] { return ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); };
    // The list copies the cell's text into the local buffer, at most 255 characters and the
    // closing zero.
    auto cell = [&](int row, HistoryColumn column) {
        wchar_t text[256] = {};
        LVITEMW get{};
        get.iSubItem = static_cast<int>(column);
        get.pszText = text;
        get.cchTextMax = 256;
        ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&get));
        return Narrow(text);
    };
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, HistoryColumn::Command), "Authorization");
    EXPECT_EQ(cell(0, HistoryColumn::Status), "Approved");

    // Selecting the row shows its request and reply, one element a line.
    LVITEMW select{};
    // The mask names the bits to change and `state` gives their new values; without the mask
    // nothing would be selected.
    select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    select.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    const std::vector<std::string> reply = ListBoxLines(::GetDlgItem(history, IDC_HISTORY_REPLY));
    // std::find compares whole lines, so the six leading spaces are part of what is expected.
    EXPECT_NE(std::find(reply.begin(), reply.end(), "      <AuthCode>A1B2C3</AuthCode>"),
              reply.end());
    const std::vector<std::string> request =
        ListBoxLines(::GetDlgItem(history, IDC_HISTORY_REQUEST));
    EXPECT_TRUE(std::any_of(request.begin(), request.end(), [](const std::string& line) {
        return line.find("<Purchase>") != std::string::npos;
    }));

    HWND filter = ::GetDlgItem(history, IDC_HISTORY_FILTER);
    ::SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"no such text"));
    // The filter works as soon as its text is set, with no button to press.
    EXPECT_EQ(rows(), 0);
    ::SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"AUTHORIZ"));
    // Capitals and half a word must still find "Authorization", so the match ignores case and
    // takes part of a word.
    ASSERT_EQ(rows(), 1);
    // The search starts before the first row at -1 and gives the first selected one, here row 0;
    // with nothing selected it would give -1.
    EXPECT_EQ(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0)
        << "the selected exchange stays selected through the filter";

    // Send Again: the same bytes as a new command, recorded as the newest exchange.
    const std::string first = control.LastRequest();
    // The first request was copied above, before this reset, so that the comparison below is with
    // what Send Again sent.
    control.Reset();
    control.PushReply(kApproval);
    ::SendMessageW(::GetDlgItem(history, IDC_HISTORY_SEND_AGAIN), BM_CLICK, 0, 0);
    EXPECT_EQ(control.LastRequest(), first);
    EXPECT_EQ(rows(), 2);
}

// A modal step of the main window holds every command, Send Again in the history window too:
// its button is greyed while the step is up, its click sends nothing, and it works again after.
struct ModalCase {
    const char* name;
    bool about;  // the About box from the window menu, else the Answer Setup prompt of Get Answer
};

class Win32ModalTest : public Win32ConsoleTest, public testing::WithParamInterface<ModalCase> {};

// Makes an exchange and selects it so that Send Again is enabled, then tries the button under a
// modal step and once more after it.
TEST_P(Win32ModalTest, SendAgainWaitsForTheModalStep) {
    const bool about = GetParam().about;
    control.PushReply(kApproval);
    Click(IDC_AUTHORIZATION);
    ::SendMessageW(window.Dialog(), WM_SYSCOMMAND, IDM_HISTORY, 0);
    ASSERT_NE(window.History(), nullptr);
    HWND history = window.History()->Window();
    HWND list = ::GetDlgItem(history, IDC_HISTORY_LIST);
    HWND sendAgain = ::GetDlgItem(history, IDC_HISTORY_SEND_AGAIN);
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    select.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    // Needed for the later check to mean anything: a button that was grey from the start would
    // pass as greyed by the modal step.
    ASSERT_TRUE(::IsWindowEnabled(sendAgain));
    // Compared again after the modal step; an unchanged count shows that the control was not
    // created for another request.
    const int sent = control.InstancesCreated();

    const DWORD thread = ::GetCurrentThreadId();
    bool found = false;
    // Starts at true, and the row count at -1, so neither check can pass unless the modal step was
    // really seen.
    bool enabledUnder = true;
    LRESULT rowsUnder = -1;
    WhileDriving(
        [&] {
            if (about) {
                ::SendMessageW(window.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            } else {
                Click(IDC_GET_ANSWER);
            }
        },
        [&] {
            HWND modal = WaitForWindow([&] {
                return FindThreadWindow(thread, about ? Widen(kAboutCaption) : L"Answer Setup");
            });
            if (modal == nullptr) {
                ::PostThreadMessageW(thread, WM_QUIT, 0, 0);  // ends the modal loop
                return;
            }
            found = true;
            enabledUnder = ::IsWindowEnabled(sendAgain) != FALSE;
            // The click as the button reports it, which a greyed button would not even do.
            ClickFromOtherThread(sendAgain);
            // Counted while the step is still up: one row is the first exchange, and a second
            // would mean that the click went through.
            rowsUnder = ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
            if (about) {
                ClickFromOtherThread(::GetDlgItem(modal, IDOK));
            } else {
                ::SendMessageW(modal, WM_CLOSE, 0, 0);  // cancelled: no request either
            }
        });
    ASSERT_TRUE(found) << "no modal step";
    EXPECT_FALSE(enabledUnder);
    EXPECT_EQ(rowsUnder, 1);
    EXPECT_EQ(control.InstancesCreated(), sent) << "a request went out under the modal step";
    EXPECT_TRUE(::IsWindowEnabled(sendAgain));
    // Queued only now, when a click is meant to send something.
    control.PushReply(kApproval);
    ::SendMessageW(sendAgain, BM_CLICK, 0, 0);
    // The first exchange and the one just sent again, which proves that the button works once
    // more.
    EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
}

INSTANTIATE_TEST_SUITE_P(Steps, Win32ModalTest,
                         testing::Values(ModalCase{"AboutBox", true},
                                         ModalCase{"AnswerSetupPrompt", false}),
                         [](const testing::TestParamInfo<ModalCase>& info) {
                             return info.param.name;
                         });

// The picture of the window after a sale, for the README: written to artifacts/ beside the test
// program (tests/win32/screenshot.sh turns it into docs/images/windows-console.png).
TEST_F(Win32ConsoleTest, PictureOfTheWindowAfterASale) {
    TypeChars(Item(IDC_AMOUNT), L"\b\b\b2500");
    SetText(IDC_INVOICE_NO, L"INV42");
    control.PushReply(kApproval);
    Click(IDC_AUTHORIZATION);
    for (const char* report :
         {R"({"PadState":"4","Mnemonic":"CardIn","DisplayMsg":"Insert or Swipe Card"})",
          R"({"PadState":"6","Mnemonic":"PinEntry","DisplayMsg":"Enter PIN"})",
          R"({"PadState":"9","Mnemonic":"Approved","DisplayMsg":"APPROVED"})"}) {
        // Report waits until its record has been handled, so the three rows are entered in this
        // order before the picture is taken.
        EXPECT_TRUE(Report(1, report));
    }
    ::SetWindowPos(window.Dialog(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // The picture is taken from the screen, which must hold the whole window in true colour.
    RECT frame{};
    ::GetWindowRect(window.Dialog(), &frame);
    HDC screen = ::GetDC(nullptr);
    // The window was just moved to 0, 0, so its right and bottom edges are its width and height
    // and can be held against the size of the screen.
    const bool fits = ::GetDeviceCaps(screen, HORZRES) >= frame.right &&
                      ::GetDeviceCaps(screen, VERTRES) >= frame.bottom &&
                      ::GetDeviceCaps(screen, BITSPIXEL) >= 24;
    ::ReleaseDC(nullptr, screen);
    if (!fits) {
        // Skipping also leaves the test here, so no picture is written; the checks on the reports
        // have already run.
        GTEST_SKIP() << "the screen cannot hold the " << frame.right << "x" << frame.bottom
                     << " window in true colour (tests/win32/screenshot.sh gives it one)";
    }

    const std::filesystem::path file = std::filesystem::path(platform::ExecutableDirectory()) /
                                       "artifacts" / "windows-console.bmp";
    // A folder that already exists is no error, so the test can be run again and again.
    std::filesystem::create_directories(file.parent_path());
    const Picture picture = PictureOf(window.Dialog());
    ASSERT_FALSE(picture.pixels.empty());
    ASSERT_TRUE(WriteBmp(picture, file.string()));
    // A window drawn with its controls has more than a handful of colours.
    const std::set<std::uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    // A blank picture would have a single colour; at least nine are required.
    EXPECT_GT(colours.size(), 8u);
}

}  // namespace
