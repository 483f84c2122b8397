#include "window/ControlTable.h"

#include <algorithm>
#include <array>

#include "window/ControlIds.h"

namespace {

using K = ControlKind;
using F = Frame;
// The default cell has a column span of 0, which marks it as absent. It is the label cell of the
// push buttons and check boxes, which carry their own caption, and of IDC_CUSTOMER_CODE,
// IDC_SUGGESTED_TIPS and IDC_CANCEL_RESULT, which have an accessible name instead. Code that
// places labels has to test the span, because row 0 and column 0 are a real position.
constexpr GridCell kNone{};

// One row for each Frame value, in the order of the enum. The first five frames go to the left
// column of the window and the other seven to the right one. In a frame of label and field pairs
// such as CardData, labels stand in columns 0 and 2 and fields in 1 and 3: the payment type has
// its label at {0, 2, 1} and its list at {0, 3, 1}. The array length is deduced from the rows, so
// adding one needs no count to be changed.
constexpr std::array kFrames{
    FrameSpec{F::Top, "", true, 0, true},
    FrameSpec{F::LineItem, "", true, 0, false},
    FrameSpec{F::CardData, "", true, 0, true},
    FrameSpec{F::Authorisation, "", true, 0, true},
    FrameSpec{F::StoreAndForward, "Store and Forward", true, 0, true},
    FrameSpec{F::UpperRight, "", false, 1, false},
    FrameSpec{F::Directive, "", true, 1, false},
    FrameSpec{F::Cancel, "", true, 1, false},
    FrameSpec{F::Progress, "", false, 1, false},
    FrameSpec{F::End, "", true, 1, false},
    FrameSpec{F::Admin, "Admin and Pass Through", true, 1, false},
    FrameSpec{F::Outside, "", false, 1, false},
};

// clang-format off
constexpr std::array kControls{
    // Top frame.
    ControlSpec{IDC_BEGIN_TICKET, K::PushButton, "Begin Ticket", "", F::Top, {0, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_TICKET_TYPE, K::DropDownList, "", "Ticket Type", F::Top, {0, 2, 1}, {0, 1, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_GREETING, K::Edit, "", "Greeting", F::Top, {1, 2, 3}, {1, 1, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_MY_HWND, K::Static, "....", "My HWND", F::Top, {0, 4, 1}, {0, 3, 1}, kVisibleEnabled, ""},
    // Line-item frame.
    ControlSpec{IDC_LINE_ITEM_DISPLAY, K::PushButton, "Line Item\n Display", "", F::LineItem, {0, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_LINE_ITEM_DISPLAY_SHM, K::PushButton, "Line Item\nDisplay", "", F::LineItem, {0, 1, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_LINE_ITEM_TEXT, K::Edit, "", "Free Form Use '&&#xA;' between lines for Multi-line ", F::LineItem, {2, 0, 4}, {1, 0, 4}, kVisibleEnabled, ""},
    ControlSpec{IDC_CLEAR_LINE_ITEM, K::PushButton, "Clear Line Item Display", "", F::LineItem, {0, 2, 2}, kNone, kVisibleEnabled, ""},
    // Card-data frame.
    ControlSpec{IDC_CARD_DATA_COLLECTION, K::PushButton, "Card Data Collection", "", F::CardData, {0, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_PAYMENT_TYPE, K::DropDownList, "", "Payment Type", F::CardData, {0, 3, 1}, {0, 2, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_USE_LAST_CARD_ID, K::Edit, "", "Use Last Card ID", F::CardData, {1, 1, 1}, {1, 0, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_PLACEHOLDER_AMOUNT, K::AmountEdit, "", "Placeholder Amount", F::CardData, {1, 3, 1}, {1, 2, 1}, kVisibleEnabled, "", 100},
    ControlSpec{IDC_PROMPT_MANUAL_ENTRY, K::CheckBox, "Prompt for Manual Entry", "", F::CardData, {2, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_SEND_TICKET_TYPE_CDC, K::CheckBox, "Send Ticket Type on Card Data Collection", "", F::CardData, {2, 2, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_DEMAND_CREDIT, K::CheckBox, "Demand Credit", "", F::CardData, {3, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_DEMAND_DEBIT, K::CheckBox, "Demand Debit", "", F::CardData, {3, 2, 2}, kNone, kVisibleEnabled, ""},
    // Authorisation frame.
    ControlSpec{IDC_AUTHORIZATION, K::PushButton, "Authorization", "", F::Authorisation, {0, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_SEND_TICKET_TYPE_AUTH, K::CheckBox, "Send Ticket Type on Authorization", "", F::Authorisation, {0, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_AMOUNT, K::AmountEdit, "", "Amount", F::Authorisation, {1, 1, 1}, {1, 0, 1}, kVisibleEnabled, "", 100},
    ControlSpec{IDC_REFERENCE_NO, K::Edit, "", "Reference No", F::Authorisation, {1, 3, 1}, {1, 2, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_INVOICE_NO, K::Edit, "", "Invoice No", F::Authorisation, {1, 5, 1}, {1, 4, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_OPERATOR_ID, K::Edit, "", "Operator ID", F::Authorisation, {2, 1, 1}, {2, 0, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_SECONDS_FOR_CARD_READ, K::DigitsEdit, "", "SecondsForCardRead", F::Authorisation, {2, 5, 1}, {2, 4, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_TAX_AMOUNT, K::AmountEdit, "", "Tax Amt/ Cust Code", F::Authorisation, {3, 1, 1}, {3, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_CUSTOMER_CODE, K::Edit, "", "", F::Authorisation, {3, 2, 2}, kNone, kDisabled, "Customer Code"},
    ControlSpec{IDC_SEND_TAX, K::CheckBox, "Send Tax/Cust Code", "", F::Authorisation, {3, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_FSA_AMOUNT, K::AmountEdit, "", "FSA Amount", F::Authorisation, {4, 1, 1}, {4, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_SEND_FSA, K::CheckBox, "Send FSA Amount", "", F::Authorisation, {4, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_FOODSTAMP_AMOUNT, K::AmountEdit, "", "Foodstamp Amount", F::Authorisation, {5, 1, 1}, {5, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_SEND_FOODSTAMP, K::CheckBox, "Send Foodstamp Amount", "", F::Authorisation, {5, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_SURCHARGE_AMOUNT, K::AmountEdit, "", "Surcharge Amount", F::Authorisation, {6, 1, 1}, {6, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_SEND_SURCHARGE, K::CheckBox, "Send SurchargeWithLookup Amount", "", F::Authorisation, {6, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_PAYMENT_FEE, K::AmountEdit, "", "Payment fee", F::Authorisation, {7, 1, 1}, {7, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_PAYMENT_FEE_DESCRIPTION, K::Edit, "", "Description", F::Authorisation, {7, 3, 1}, {7, 2, 1}, kDisabled, ""},
    ControlSpec{IDC_SEND_PAYMENT_FEE, K::CheckBox, "Send Payment Fee", "", F::Authorisation, {7, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_CASH_BACK_AMOUNT, K::AmountEdit, "", "Cash Back Amount", F::Authorisation, {8, 1, 1}, {8, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_SEND_CASH_BACK, K::CheckBox, "Send Cash Back Amount", "", F::Authorisation, {8, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_DISCOUNT_AMOUNT, K::AmountEdit, "", "Discount Amount", F::Authorisation, {9, 1, 1}, {9, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_SEND_DISCOUNT, K::CheckBox, "Send Discount Amount", "", F::Authorisation, {9, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_TIP_AMOUNT, K::AmountEdit, "", "Tip Amount", F::Authorisation, {10, 1, 1}, {10, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_SUGGESTED_TIPS, K::Edit, "", "", F::Authorisation, {10, 2, 2}, kNone, kDisabled, "Suggested Tips"},
    ControlSpec{IDC_SEND_TIP, K::CheckBox, "Send Tip Amount", "", F::Authorisation, {10, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_POPULATE_SUGGESTIVE_TIP, K::PushButton, "Populate Suggestive Tip", "", F::Authorisation, {11, 2, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_SEND_SUGGESTIVE_TIP, K::CheckBox, "Send Suggestive Tip Amount", "", F::Authorisation, {11, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_ALLOW_BALANCE_EBT, K::CheckBox, "Allow Balance on EBT", "", F::Authorisation, {12, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_ALLOW_BALANCE_EWIC, K::CheckBox, "Allow Balance on EWIC", "", F::Authorisation, {12, 2, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_ALLOW_VOID_EWIC, K::CheckBox, "Allow Void on EWIC", "", F::Authorisation, {12, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_SEND_EWIC_ITEMS, K::CheckBox, "Send eWIC Items", "", F::Authorisation, {13, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_ALLOW_DONATION, K::CheckBox, "Allow Donation", "", F::Authorisation, {13, 2, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_ALLOW_ROUNDUP_DONATION, K::CheckBox, "Allow RoundUp Donation", "", F::Authorisation, {13, 4, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_DONATION_QUESTION, K::Edit, "", "Donation Question", F::Authorisation, {14, 1, 5}, {14, 0, 1}, kDisabled, ""},
    ControlSpec{IDC_AUTH_CODE, K::Edit, "", "AuthCode", F::Authorisation, {15, 1, 1}, {15, 0, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_ACQ_REF_DATA, K::Edit, "", "AcqRefData", F::Authorisation, {15, 3, 1}, {15, 2, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_VOUCHER, K::Edit, "", "Voucher", F::Authorisation, {15, 5, 1}, {15, 4, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_PROCESS_DATA, K::Edit, "", "ProcessData", F::Authorisation, {16, 1, 3}, {16, 0, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_RECORD_NUMBER, K::Edit, "", "Record Number", F::Authorisation, {16, 5, 1}, {16, 4, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_GA, K::PushButton, "GA", "", F::Authorisation, {17, 0, 1}, kNone, kHidden, ""},
    ControlSpec{IDC_G_PN, K::PushButton, "G-PN", "", F::Authorisation, {17, 1, 1}, kNone, kHidden, ""},
    ControlSpec{IDC_G_ID, K::PushButton, "G-ID", "", F::Authorisation, {17, 2, 1}, kNone, kHidden, ""},
    // Store and Forward frame.
    ControlSpec{IDC_FORCE_OFFLINE, K::CheckBox, "Force Offline", "", F::StoreAndForward, {0, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_MAX_TRANS, K::Edit, "", "Max Trans", F::StoreAndForward, {0, 3, 1}, {0, 2, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_RESPONSE_TIMEOUT, K::Edit, "", "Response Timeout", F::StoreAndForward, {0, 5, 1}, {0, 4, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_PURCHASE_LIMIT_MAX, K::AmountEdit, "", "Purchase Limit Max", F::StoreAndForward, {1, 1, 1}, {1, 0, 1}, kVisibleEnabled, ""},
    ControlSpec{IDC_SAF_STATISTICS, K::PushButton, "Stats", "", F::StoreAndForward, {1, 3, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_SAF_FORWARD_ALL, K::PushButton, "Forward All", "", F::StoreAndForward, {1, 5, 1}, kNone, kVisibleEnabled, ""},
    // Upper right, no frame.
    ControlSpec{IDC_SUPPRESS_DIALOGS, K::CheckBox, "Suppress Integration Dialogs", "", F::UpperRight, {0, 0, 2}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_TEXT_RESPONSE, K::SunkenStatic, "", "Text Response ", F::UpperRight, {2, 0, 2}, {1, 0, 2}, kVisibleEnabled, ""},
    ControlSpec{IDC_TEST_CASE_INFO, K::MultiLineEdit, "", "Test Case Info", F::UpperRight, {4, 0, 2}, {3, 0, 2}, kVisibleEnabled, ""},
    // Directive frame.
    ControlSpec{IDC_GET_SIGNATURE, K::PushButton, "Get Signature", "", F::Directive, {0, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_ACCEPT_TERMS, K::PushButton, "Accept Terms", "", F::Directive, {0, 1, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_GET_ANSWER, K::PushButton, "Get Answer", "", F::Directive, {0, 2, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_GET_PHONE_NUMBER, K::PushButton, "Get Phone #", "", F::Directive, {1, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_GET_ID, K::PushButton, "Get ID", "", F::Directive, {1, 1, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_GET_MULTIPLE_INPUT, K::PushButton, "Get Multiple Input", "", F::Directive, {1, 2, 1}, kNone, kDisabled, ""},
    // Cancel frame.
    ControlSpec{IDC_SET_CANCEL_EVENT, K::PushButton, "Set Cancel Event", "", F::Cancel, {0, 0, 1}, kNone, kVisibleEnabled, ""},
    // A line of its own: the longest result ("OPEN Cancel Event Fails - Tillgate running?") whole.
    ControlSpec{IDC_CANCEL_RESULT, K::Static, "...", "", F::Cancel, {1, 0, 3}, kNone, kVisibleEnabled, "Cancel Event Result"},
    ControlSpec{IDC_MSG_PUMP, K::CheckBox, "Additional Msg Pump in OCX", "", F::Cancel, {2, 0, 3}, kNone, kVisibleEnabled, ""},
    // Progress.
    ControlSpec{IDC_PROGRESS_LIST, K::ReportList, "", "Progress Reporting", F::Progress, {1, 0, 1}, {0, 0, 1}, kVisibleEnabled, ""},
    // End frame.
    ControlSpec{IDC_END_TICKET, K::PushButton, "End Ticket", "", F::End, {0, 0, 1}, kNone, kVisibleEnabled, ""},
    // Admin and Pass Through.
    ControlSpec{IDC_INIT_EMV_DEVICE, K::PushButton, "Initialize EMV Device", "", F::Admin, {0, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_REBOOT_PINPAD, K::PushButton, "Reboot PinPad", "", F::Admin, {0, 1, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_BATCH_SUMMARY, K::PushButton, "BatchSummary", "", F::Admin, {1, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_BATCH_CLOSE, K::PushButton, "BatchClose", "", F::Admin, {1, 1, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_VOID_SALE_BY_REC, K::PushButton, "VoidSaleByRec", "", F::Admin, {2, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_VOID_RETURN_BY_REC, K::PushButton, "VoidReturnByRec", "", F::Admin, {2, 1, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_SERVER_VERSION, K::PushButton, "Server Version", "", F::Admin, {3, 0, 1}, kNone, kVisibleEnabled, ""},
    ControlSpec{IDC_VERIFY_CARD_REMOVED, K::PushButton, "Verify Card Removed", "", F::Admin, {3, 1, 1}, kNone, kVisibleEnabled, ""},
    // Outside the frames.
    ControlSpec{IDCANCEL, K::PushButton, "E&xit", "", F::Outside, {0, 0, 1}, kNone, kVisibleEnabled, ""},
};

// The element type is spelled out because deduction from string literals would give an array of
// const char*, which does not convert to the span of string_view returned below. The length has to
// be kept in step with the items: one too many does not compile, while one too few silently leaves
// an empty entry at the end. Positions count from 0, so "Sale" is 0 and "CashOut" is 11, and
// inserting an item shifts the index of those after it.
constexpr std::array<std::string_view, 14> kTicketTypes{
    "Sale", "Return", "ZeroAuth", "Balance", "Voucher", "VoideWICSale", "Issue",
    "Reload", "VoidIssue", "VoidReload", "VoidGiftSale", "CashOut", "", ""};

// The same rules on type, length and order hold here: "Cardholder Selects" is index 0 and "GIFT"
// is index 6.
constexpr std::array<std::string_view, 7> kPaymentTypes{
    "Cardholder Selects", "Credit", "Debit", "EBTFood", "EBTCash", "EBTeWIC", "GIFT"};
// clang-format on

}  // namespace

// Rows are grouped by frame, and their cells count from 0 within that frame, so equal cells in two
// frames do not collide. A cell reads row, column, column span: the donation question at {14, 1,
// 5} covers columns 1 to 5 of row 14, beside its label in column 0. Flags give the starting state
// only. The optional amounts of the authorisation frame, such as IDC_TAX_AMOUNT, start disabled
// while the check box on the same row, here IDC_SEND_TAX, starts enabled. The span owns nothing
// and stays valid for the whole run.
std::span<const ControlSpec> ConsoleControls() { return kControls; }
// As the rows follow the enum, a frame's numeric value is also its index here, for example 6 for
// Directive. Nothing enforces this, so a new enumerator and its row belong at the same position.
std::span<const FrameSpec> ConsoleFrames() { return kFrames; }

// Looks up a main window control and returns null for an identifier that is not in the table, such
// as IDOK. Pass only identifiers of the main window: the other dialogs reuse some numbers, so
// IDC_ANSWER_SETUP_TIMEOUT, which is 1206, would find the IDC_LINE_ITEM_DISPLAY_SHM button. The
// identifiers in the table are distinct, and with a duplicate the earlier row would win.
const ControlSpec* FindControl(int id) {
    // The scan is linear because the rows are in frame order, not sorted by identifier: the table
    // begins 1183, 1186, 1185. A binary search would miss rows.
    auto it = std::find_if(kControls.begin(), kControls.end(),
                           [id](const ControlSpec& c) { return c.id == id; });
    // The iterator of std::array need not be a plain pointer, hence the &*. The result points into
    // the static table, so it stays valid and must not be deleted.
    return it == kControls.end() ? nullptr : &*it;
}

std::span<const std::string_view> TicketTypeItems() { return kTicketTypes; }
std::span<const std::string_view> PaymentTypeItems() { return kPaymentTypes; }

// Ties a drop-down control to its items by identifier. The two cases match the two DropDownList
// rows of the control table, and a further list needs a case here as well as its row, or it would
// come up empty.
std::span<const std::string_view> ComboItems(int id) {
    if (id == IDC_TICKET_TYPE) return kTicketTypes;
    if (id == IDC_PAYMENT_TYPE) return kPaymentTypes;
    // An empty span answers both an unknown identifier and a control that is not a list, such as
    // IDC_AMOUNT, so callers can loop over the result without a check.
    return {};
}
