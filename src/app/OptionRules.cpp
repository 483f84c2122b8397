/*
 * Applies the side effects of clicking an option box: fields are enabled or disabled, and
 * conflicting boxes are cleared. A clicked ID is first looked up in a table of boxes that simply
 * gate fields, and otherwise handled by a switch whose cases share small helpers for exclusion.
 * The rules keep no state of their own; they read the check marks as they stand after the click.
 * Since clearing a box from code triggers no rule for it, each case must also bring that box's
 * fields into line.
 */
#include "app/OptionRules.h"

#include <initializer_list>
#include <string>

#include "window/ControlIds.h"

namespace {

// One gating box and the fields that follow its check mark. A box that only gates fields needs
// just a table row, while one that also excludes another box belongs in the switch.
struct GatingRule {
    int box;
    std::initializer_list<int> fields;
};

// A "Send" box enables its fields while checked; enabling never touches their text.
const GatingRule kGatingRules[] = {
    {IDC_SEND_TAX, {IDC_TAX_AMOUNT, IDC_CUSTOMER_CODE}},
    {IDC_SEND_FSA, {IDC_FSA_AMOUNT}},
    {IDC_SEND_FOODSTAMP, {IDC_FOODSTAMP_AMOUNT}},
    {IDC_SEND_SURCHARGE, {IDC_SURCHARGE_AMOUNT}},
    {IDC_SEND_PAYMENT_FEE, {IDC_PAYMENT_FEE, IDC_PAYMENT_FEE_DESCRIPTION}},
    {IDC_SEND_CASH_BACK, {IDC_CASH_BACK_AMOUNT}},
    {IDC_SEND_DISCOUNT, {IDC_DISCOUNT_AMOUNT}},
};

// The two tip boxes exclude each other; each enables its own field while checked.
void OnTipBox(IWindowPort& w, int box, int boxField, int other, int otherField) {
    if (w.IsDlgButtonChecked(box)) {
        // The other box's field is disabled by hand because clearing its mark does not run its
        // rule. With suggestive tip checked, a click on the tip box disables the suggested tips,
        // clears their box and enables the tip amount.
        if (w.IsDlgButtonChecked(other)) {
            w.EnableDlgItem(otherField, false);
            w.CheckDlgButton(other, false);
        }
        w.EnableDlgItem(boxField, true);
    } else {
        w.EnableDlgItem(boxField, false);
    }
}

// The two donation boxes exclude each other; the question is enabled while the operator
// had either checked at the click.
void OnDonationBox(IWindowPort& w, int other) {
    // Both marks are read before either is cleared. If both are set, the other box is cleared but
    // the clicked one stays, so the question is still enabled; it is disabled only when neither
    // was set.
    const bool donation = w.IsDlgButtonChecked(IDC_ALLOW_DONATION);
    const bool roundUp = w.IsDlgButtonChecked(IDC_ALLOW_ROUNDUP_DONATION);
    if (donation && roundUp) w.CheckDlgButton(other, false);
    w.EnableDlgItem(IDC_DONATION_QUESTION, donation || roundUp);
}

// The condition is evaluated by the caller before any box in the list changes, so clearing the
// first cannot affect whether the rest are cleared.
void UncheckIf(IWindowPort& w, bool condition, std::initializer_list<int> boxes) {
    if (!condition) return;
    for (int box : boxes) w.CheckDlgButton(box, false);
}

}  // namespace

bool OnOptionCommand(IWindowPort& w, int id) {
    // A box found in the table returns at once, so adding a switch case for the same ID would have
    // no effect.
    for (const GatingRule& rule : kGatingRules) {
        if (rule.box != id) continue;
        const bool enable = w.IsDlgButtonChecked(id);
        for (int field : rule.fields) w.EnableDlgItem(field, enable);
        return true;
    }
    auto checked = [&w](int box) { return w.IsDlgButtonChecked(box); };
    switch (id) {
        case IDC_SEND_TIP:
            OnTipBox(w, IDC_SEND_TIP, IDC_TIP_AMOUNT, IDC_SEND_SUGGESTIVE_TIP, IDC_SUGGESTED_TIPS);
            return true;
        case IDC_SEND_SUGGESTIVE_TIP:
            OnTipBox(w, IDC_SEND_SUGGESTIVE_TIP, IDC_SUGGESTED_TIPS, IDC_SEND_TIP, IDC_TIP_AMOUNT);
            return true;
        case IDC_ALLOW_DONATION:
            OnDonationBox(w, IDC_ALLOW_ROUNDUP_DONATION);
            return true;
        case IDC_ALLOW_ROUNDUP_DONATION:
            OnDonationBox(w, IDC_ALLOW_DONATION);
            return true;
        // Whatever the clicked box's new state, the opposite demand is cleared if set. Both may be
        // off, but a click never leaves both on.
        case IDC_DEMAND_CREDIT:
            UncheckIf(w, checked(IDC_DEMAND_DEBIT), {IDC_DEMAND_DEBIT});
            return true;
        case IDC_DEMAND_DEBIT:
            UncheckIf(w, checked(IDC_DEMAND_CREDIT), {IDC_DEMAND_CREDIT});
            return true;
        case IDC_SEND_EWIC_ITEMS:
            // eWIC items exclude both balance boxes.
            UncheckIf(w, checked(IDC_SEND_EWIC_ITEMS) || checked(IDC_ALLOW_BALANCE_EWIC),
                      {IDC_ALLOW_BALANCE_EBT, IDC_ALLOW_BALANCE_EWIC});
            return true;
        // The balance box just clicked is not part of the condition. If eWIC items is checked,
        // clicking this box clears it.
        case IDC_ALLOW_BALANCE_EBT:
            UncheckIf(w, checked(IDC_SEND_EWIC_ITEMS) || checked(IDC_ALLOW_BALANCE_EWIC),
                      {IDC_SEND_EWIC_ITEMS});
            return true;
        // Two exclusions apply in turn. With void and items both checked, checking this box first
        // clears void and then clears items.
        case IDC_ALLOW_BALANCE_EWIC:
            UncheckIf(w, checked(IDC_ALLOW_BALANCE_EWIC) && checked(IDC_ALLOW_VOID_EWIC),
                      {IDC_ALLOW_VOID_EWIC});
            UncheckIf(w, checked(IDC_SEND_EWIC_ITEMS) || checked(IDC_ALLOW_BALANCE_EWIC),
                      {IDC_SEND_EWIC_ITEMS});
            return true;
        // The mirror of the void rule above. It leaves the items box alone, so void and items can
        // be checked together.
        case IDC_ALLOW_VOID_EWIC:
            UncheckIf(w, checked(IDC_ALLOW_BALANCE_EWIC) && checked(IDC_ALLOW_VOID_EWIC),
                      {IDC_ALLOW_BALANCE_EWIC});
            return true;
        case IDC_POPULATE_SUGGESTIVE_TIP:
            // Filled also while the field is disabled, ready for when its box is checked.
            w.SetDlgItemText(IDC_SUGGESTED_TIPS, std::string(kSuggestedTipsSample));
            return true;
        default:
            return false;
    }
}
