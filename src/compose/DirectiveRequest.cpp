// The device-directive requests: begin and end a ticket, line items, card data collection,
// authorisation and the pad prompts.

#include <string>
#include <string_view>

#include "compose/Composers.h"
#include "compose/RequestText.h"
#include "window/WindowPort.h"
#include "compose/SampleLineItems.h"
#include "window/ControlIds.h"

namespace {

// Drops brackets wherever they stand, not just at the ends: "[00A1]" becomes "00A1".
std::string WithoutBrackets(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '[' && c != ']') out += c;
    }
    return out;
}

// The envelope around a directive's own lines, and MsgPump when it is checked.
template <typename Lines>
std::string Directive(const IWindowPort& w, const std::string& section,
                      const std::string& extraElements, Lines lines) {
    std::string out;
    out.reserve(2048 + extraElements.size());  // the largest request is about 1.6 KB
    AppendEnvelopeStart(out, section);
    lines(out);
    if (w.IsDlgButtonChecked(IDC_MSG_PUMP)) out += "\t\t<MsgPump>Allow</MsgPump>\r\n";
    AppendEnvelopeEnd(out, section);
    return out;
}

// Declared here because the definition follows its caller; both unnamed namespace blocks in this
// source are the same namespace.
void AppendAuthorizationBody(std::string& out, const IWindowPort& w);

}  // namespace

std::string ComposeBeginTicket(const IWindowPort& w, const std::string& code,
                               const std::string& section, const std::string& extraElements) {
    return Directive(w, section, extraElements, [&](std::string& out) {
        AppendElement(out, "Directive", code);
        AppendElement(out, "TranCode", w.GetDlgItemText(IDC_TICKET_TYPE));
        AppendElement(out, "Greeting", w.GetDlgItemText(IDC_GREETING));
        AppendElement(out, "WindowHWND", WithoutBrackets(w.GetDlgItemText(IDC_MY_HWND)));
    });
}

std::string ComposeLineItemDisplay(const IWindowPort& w, const std::string& code,
                                   const std::string& section, const std::string& extraElements) {
    return Directive(w, section, extraElements, [&](std::string& out) {
        AppendElement(out, "Directive", code);
        const std::string item = w.GetDlgItemText(IDC_LINE_ITEM_TEXT);
        out += "\t\t<LineItem>";
        out += item != "Use Random Item"
                   ? item
                   : g_sampleLineItems[static_cast<std::size_t>(g_sampleLineIndex)];
        out += "</LineItem>";  // no line end: the server has always received it this way
    });
}

std::string ComposeCardDataCollection(const IWindowPort& w, const std::string& code,
                                      const std::string& section,
                                      const std::string& extraElements) {
    auto checked = [&w](int id) { return w.IsDlgButtonChecked(id); };
    auto text = [&w](int id) { return w.GetDlgItemText(id); };
    return Directive(w, section, extraElements, [&](std::string& out) {
        AppendElement(out, "Directive", checked(IDC_PROMPT_MANUAL_ENTRY) ? code + "Manual" : code);
        const std::string paymentType = text(IDC_PAYMENT_TYPE);
        if (paymentType != "Cardholder Selects") AppendElement(out, "PaymentType", paymentType);
        const std::string lastCardId = text(IDC_USE_LAST_CARD_ID);
        if (!lastCardId.empty()) AppendElement(out, "UseLastCardID", lastCardId);
        if (checked(IDC_DEMAND_CREDIT)) out += "\t\t<CardType>Credit</CardType>\r\n";
        if (checked(IDC_DEMAND_DEBIT)) out += "\t\t<CardType>Debit</CardType>\r\n";
        if (checked(IDC_SEND_TICKET_TYPE_CDC)) {
            AppendElement(out, "TranCode", text(IDC_TICKET_TYPE));
        }
        AppendElement(out, "PlaceHolderAmount", text(IDC_PLACEHOLDER_AMOUNT), 3);
    });
}

std::string ComposeAuthorization(const IWindowPort& w, const std::string& /*code*/,
                                 const std::string& section, const std::string& extraElements) {
    return Directive(w, section, extraElements,
                     [&](std::string& out) { AppendAuthorizationBody(out, w); });
}

std::string ComposePromptedDirective(const IWindowPort& w, const std::string& code,
                                     const std::string& section,
                                     const std::string& extraElements) {
    return Directive(w, section, extraElements, [&](std::string& out) {
        AppendElement(out, "Directive", code);
        out += extraElements;
    });
}

std::string ComposePlainDirective(const IWindowPort& w, const std::string& code,
                                  const std::string& section, const std::string& extraElements) {
    return Directive(w, section, extraElements,
                     [&](std::string& out) { AppendElement(out, "Directive", code); });
}

std::string ComposeUnknownDirective(const IWindowPort& w, const std::string& /*code*/,
                                    const std::string& section,
                                    const std::string& extraElements) {
    return Directive(w, section, extraElements, [](std::string&) {});
}

namespace {

// Appends the elements in a fixed order, mixing three rules: `optional` skips an empty field, a
// checked box sends its element even when the field is empty, and a few values are compared before
// they are sent. The caller has already opened the envelope and closes it afterwards.
void AppendAuthorizationBody(std::string& out, const IWindowPort& w) {
    auto checked = [&w](int id) { return w.IsDlgButtonChecked(id); };
    auto text = [&w](int id) { return w.GetDlgItemText(id); };
    auto amount = [&w](int id) { return w.GetDlgItemText(id); };  // the shown amount text
    auto optional = [&out, &w](std::string_view name, int id) {
        AppendFieldElement(out, w, name, id);
    };

    AppendElement(out, "Directive", "Authorization");
    optional("OperatorID", IDC_OPERATOR_ID);
    optional("InvoiceNo", IDC_INVOICE_NO);
    optional("RefNo", IDC_REFERENCE_NO);
    if (checked(IDC_SEND_TICKET_TYPE_AUTH)) AppendElement(out, "TranCode", text(IDC_TICKET_TYPE));

    // The amount block always holds Purchase; a checked amount is sent even at 0.00.
    out += "\t\t<Amount>\r\n";
    AppendElement(out, "Purchase", amount(IDC_AMOUNT), 3);
    // Each row pairs a check box with its amount field and element name, and row order is the
    // order in the request. With only tax and tip checked, the block holds Purchase, Tax,
    // Gratuity. A new amount needs just a new row.
    static constexpr struct {
        int box;
        int field;
        std::string_view name;
    } kAmounts[] = {
        {IDC_SEND_TAX, IDC_TAX_AMOUNT, "Tax"},
        {IDC_SEND_FSA, IDC_FSA_AMOUNT, "FSAAmount"},
        {IDC_SEND_SURCHARGE, IDC_SURCHARGE_AMOUNT, "SurchargeWithLookup"},
        {IDC_SEND_FOODSTAMP, IDC_FOODSTAMP_AMOUNT, "FoodstampAmount"},
        {IDC_SEND_CASH_BACK, IDC_CASH_BACK_AMOUNT, "CashBack"},
        {IDC_SEND_PAYMENT_FEE, IDC_PAYMENT_FEE, "PaymentFee"},
        {IDC_SEND_DISCOUNT, IDC_DISCOUNT_AMOUNT, "Discount"},
        {IDC_SEND_TIP, IDC_TIP_AMOUNT, "Gratuity"},
    };
    for (const auto& a : kAmounts) {
        if (checked(a.box)) AppendElement(out, a.name, amount(a.field), 3);
    }
    out += "\t\t</Amount>\r\n";

    // The description follows the fee's own box: text typed there is held back while the fee is
    // not sent.
    if (checked(IDC_SEND_PAYMENT_FEE))
        optional("PaymentFeeDescription", IDC_PAYMENT_FEE_DESCRIPTION);
    if (checked(IDC_SEND_SUGGESTIVE_TIP)) {
        AppendElement(out, "GratuitySuggestions", text(IDC_SUGGESTED_TIPS), 3);
    }
    // The customer code likewise travels only with the tax amount.
    if (checked(IDC_SEND_TAX)) optional("CustomerCode", IDC_CUSTOMER_CODE);
    if (checked(IDC_ALLOW_BALANCE_EBT)) out += "\t\t<BalanceOnEBT>Allow</BalanceOnEBT>\r\n";
    if (checked(IDC_ALLOW_BALANCE_EWIC)) out += "\t\t<BalanceOnEWIC>Allow</BalanceOnEWIC>\r\n";
    // Its own element, so that it never reads as a donation option (docs/requests.md).
    if (checked(IDC_ALLOW_VOID_EWIC)) out += "\t\t<VoidOnEWIC>Allow</VoidOnEWIC>\r\n";
    if (checked(IDC_ALLOW_DONATION)) {
        out += "\t\t<Donation>AllowSuggestive</Donation>\r\n";
        AppendElement(out, "DonationQuestion", text(IDC_DONATION_QUESTION));
    }
    // Tested separately from the suggestive donation, so with both boxes checked each Donation
    // line is followed by its own copy of the question.
    if (checked(IDC_ALLOW_ROUNDUP_DONATION)) {
        out += "\t\t<Donation>AllowRoundUp</Donation>\r\n";
        AppendElement(out, "DonationQuestion", text(IDC_DONATION_QUESTION));
    }
    // These item values are fixed samples; nothing is read from the window but the check box.
    if (checked(IDC_SEND_EWIC_ITEMS)) {
        out +=
            "\t\t<PLUItem1>942225</PLUItem1>\r\n"
            "\t\t<ItemPrice1>1.00</ItemPrice1>\r\n"
            "\t\t<ItemQty1>22.12</ItemQty1>\r\n";
    }
    optional("AuthCode", IDC_AUTH_CODE);
    optional("VoucherNo", IDC_VOUCHER);
    optional("AcqRefData", IDC_ACQ_REF_DATA);
    optional("ProcessData", IDC_PROCESS_DATA);
    const std::string seconds = text(IDC_SECONDS_FOR_CARD_READ);
    // The number decides only whether the element is sent; the text then goes in as typed. "30" is
    // sent, while "", "0" and "-5" are not.
    if (LeadingNumberIsPositive(seconds)) AppendElement(out, "SecondsForCardRead", seconds);
    if (checked(IDC_FORCE_OFFLINE)) out += "\t\t<ForceOffline>Y</ForceOffline>\r\n";
    optional("MaxTransactions", IDC_MAX_TRANS);
    const std::string limit = amount(IDC_PURCHASE_LIMIT_MAX);
    // A comparison of text, not of value: only the exact spelling "0.00" suppresses the limit.
    if (limit != "0.00") AppendElement(out, "OfflineTransactionPurchaseLimit", limit);
}

}  // namespace
