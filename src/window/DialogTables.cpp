#include "window/DialogTables.h"

#include <algorithm>
#include <array>

#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

using K = DialogKind;

// clang-format off
constexpr std::array kAboutBox{
    DialogControl{IDR_MAINFRAME, K::Icon, "", {11, 14, 20, 20}, "icon"},
    DialogControl{IDC_STATIC, K::Label, kAboutVersionLine, {40, 10, 150, 8}, "version"},
    DialogControl{IDC_STATIC, K::Label, kAboutSecondLine, {40, 25, 150, 8}, "secondLine"},
    DialogControl{IDOK, K::DefaultButton, "OK", {203, 7, 50, 14}, "ok"},
};

constexpr std::array kPleaseWait{
    DialogControl{IDC_PLEASE_WAIT_LABEL, K::Text, "", {26, 17, 127, 19}, ""},
    DialogControl{IDC_STATIC, K::Label, "Please Wait . . .", {67, 43, 51, 8}, "pleaseWait"},
    DialogControl{IDC_PLEASE_WAIT_CANCEL, K::Button, "Cancel", {66, 57, 50, 14}, "", kHidden | kDisabled},
};

// OK at the top, above the first ruler.
constexpr std::array kReceipt{
    DialogControl{IDOK, K::DefaultButton, "OK", {82, 7, 30, 10}, "ok"},
    DialogControl{IDC_STATIC, K::Label, kReceiptRuler, {16, 17, 163, 9}, "topRuler"},
    DialogControl{IDC_RECEIPT_TEXT, K::ReceiptText, "", {14, 27, 174, 309}, ""},
    DialogControl{IDC_STATIC, K::Label, kReceiptRuler, {16, 338, 163, 9}, "bottomRuler"},
};

// No Cancel button: Escape and the close box cancel.
constexpr std::array kAnswerSetup{
    DialogControl{IDC_STATIC, K::Label, "Question", {13, 11, 73, 8}, "question"},
    DialogControl{IDC_ANSWER_SETUP_QUESTION, K::Edit, "", {91, 7, 66, 17}, "question"},
    DialogControl{IDC_STATIC, K::Label, "Answer1", {13, 34, 73, 8}, "answer1"},
    DialogControl{IDC_ANSWER_SETUP_ANSWER1, K::Edit, "", {91, 28, 66, 17}, "answer1"},
    DialogControl{IDC_STATIC, K::Label, "Answer2", {13, 54, 73, 8}, "answer2"},
    DialogControl{IDC_ANSWER_SETUP_ANSWER2, K::Edit, "", {91, 49, 66, 17}, "answer2"},
    DialogControl{IDOK, K::DefaultButton, "OK", {60, 98, 50, 14}, "ok"},
    DialogControl{IDC_STATIC, K::Label, "Timeout", {13, 72, 64, 8}, "timeout"},
    DialogControl{IDC_ANSWER_SETUP_TIMEOUT, K::TimeoutEdit, "", {91, 69, 40, 14}, "timeout"},
    DialogControl{IDC_ANSWER_SETUP_SPIN, K::UpDown, "", {134, 69, 10, 14}, ""},
};

constexpr std::array kAcceptTerms{
    DialogControl{IDC_ACCEPT_TERMS_TEXT, K::WrappingEdit, "", {29, 21, 253, 58}, "terms"},
    DialogControl{IDC_STATIC, K::Label, "Timeout (sec)", {69, 92, 46, 8}, "timeout"},
    DialogControl{IDC_ACCEPT_TERMS_TIMEOUT, K::TimeoutEdit, "", {122, 90, 40, 14}, "timeout"},
    DialogControl{IDC_ACCEPT_TERMS_SPIN, K::UpDown, "", {186, 90, 10, 14}, ""},
    DialogControl{IDOK, K::DefaultButton, "OK", {75, 137, 50, 14}, "ok"},
    DialogControl{IDCANCEL, K::Button, "Cancel", {195, 137, 50, 14}, "cancel"},
};

// The list takes two fifths of a larger window's extra height, the panes the rest, side by side.
constexpr std::array kHistory{
    DialogControl{IDC_STATIC, K::Label, "&Filter:", {7, 8, 25, 8}, "filter"},
    DialogControl{IDC_HISTORY_FILTER, K::Edit, "", {34, 6, 250, 12}, "filter", 0, {0, 100, 0, 0}},
    DialogControl{IDC_HISTORY_IN_BYTES, K::CheckBox, "Search request and reply &bytes", {290, 7, 150, 10}, "inBytes", 0, {100, 0, 0, 0}},
    DialogControl{IDC_HISTORY_COUNT, K::Text, "", {446, 8, 107, 8}, "count", 0, {100, 0, 0, 0}},
    DialogControl{IDC_HISTORY_LIST, K::ReportList, "", {7, 22, 546, 110}, "history", 0, {0, 100, 0, 40}},
    DialogControl{IDC_HISTORY_REQUEST_HEADING, K::Text, "Request", {7, 137, 270, 8}, "requestHeading", 0, {0, 50, 40, 0}},
    DialogControl{IDC_HISTORY_REQUEST, K::XmlPane, "", {7, 147, 270, 154}, "request", 0, {0, 50, 40, 60}},
    DialogControl{IDC_HISTORY_REPLY_HEADING, K::Text, "Reply", {283, 137, 270, 8}, "replyHeading", 0, {50, 50, 40, 0}},
    DialogControl{IDC_HISTORY_REPLY, K::XmlPane, "", {283, 147, 270, 154}, "reply", 0, {50, 50, 40, 60}},
    DialogControl{IDC_HISTORY_COPY_REQUEST, K::Button, "Copy &Request", {7, 309, 60, 14}, "copyRequest", kDisabled, {0, 0, 100, 0}},
    DialogControl{IDC_HISTORY_COPY_REPLY, K::Button, "Copy Re&ply", {71, 309, 60, 14}, "copyReply", kDisabled, {0, 0, 100, 0}},
    DialogControl{IDC_HISTORY_SAVE, K::Button, "&Save...", {135, 309, 60, 14}, "save", kDisabled, {0, 0, 100, 0}},
    DialogControl{IDC_HISTORY_SEND_AGAIN, K::Button, "Send &Again", {199, 309, 60, 14}, "sendAgain", kDisabled, {0, 0, 100, 0}},
    DialogControl{IDC_HISTORY_SAVE_SCENARIO, K::Button, "Save as Sce&nario...", {263, 309, 80, 14}, "saveScenario", kDisabled, {0, 0, 100, 0}},
    DialogControl{IDCANCEL, K::Button, "&Close", {493, 309, 60, 14}, "close", 0, {100, 0, 100, 0}},
};

constexpr std::array kTables{
    DialogSpec{IDD_ABOUTBOX, kAboutCaption, 260, 55, DialogFont::Dialog, DialogFrame::Modal, kAboutBox},
    DialogSpec{IDD_PLEASE_WAIT, "", 186, 75, DialogFont::Dialog, DialogFrame::Bare, kPleaseWait},
    DialogSpec{IDD_RECEIPT, kReceiptCaption, 202, 352, DialogFont::Fixed, DialogFrame::Modal, kReceipt},
    DialogSpec{IDD_ANSWER_SETUP, "Answer Setup", 170, 126, DialogFont::Dialog, DialogFrame::Modal, kAnswerSetup},
    DialogSpec{IDD_ACCEPT_TERMS, "Accept Terms", 312, 176, DialogFont::Dialog, DialogFrame::Modal, kAcceptTerms},
    DialogSpec{IDD_HISTORY, "Exchange History", 560, 330, DialogFont::Dialog, DialogFrame::Resizable, kHistory},
};
// clang-format on

const DialogSpec& Table(int templateId) { return *FindDialogTable(templateId); }

}  // namespace

const DialogControl* DialogSpec::Find(int controlId) const {
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [controlId](const DialogControl& c) { return c.id == controlId; });
    return found == controls.end() ? nullptr : &*found;
}

const DialogSpec* FindDialogTable(int templateId) {
    const auto found = std::find_if(kTables.begin(), kTables.end(),
                                    [templateId](const DialogSpec& t) { return t.id == templateId; });
    return found == kTables.end() ? nullptr : &*found;
}

const DialogSpec& AboutBoxTable() { return Table(IDD_ABOUTBOX); }
const DialogSpec& PleaseWaitTable() { return Table(IDD_PLEASE_WAIT); }
const DialogSpec& ReceiptTable() { return Table(IDD_RECEIPT); }
const DialogSpec& AnswerSetupTable() { return Table(IDD_ANSWER_SETUP); }
const DialogSpec& AcceptTermsTable() { return Table(IDD_ACCEPT_TERMS); }
const DialogSpec& HistoryTable() { return Table(IDD_HISTORY); }

DialogRect Grown(const DialogRect& rect, const DialogGrowth& growth, int extraWidth,
                 int extraHeight) {
    const int dx = std::max(extraWidth, 0);
    const int dy = std::max(extraHeight, 0);
    return {rect.x + dx * growth.x / 100, rect.y + dy * growth.y / 100,
            rect.width + dx * growth.width / 100, rect.height + dy * growth.height / 100};
}
