#pragma once

// Click sequences on the main window's option boxes and the check and enable states they
// must leave. Shared by the in-memory test and the Qt test, so both windows obey one table.

#include <string>
#include <vector>

#include "window/ControlIds.h"

struct OptionRuleCase {
    const char* name;
    std::vector<int> checkedBefore;  // set from code before the clicks
    std::vector<int> enabledBefore;  // likewise
    std::vector<int> clicks;
    std::vector<int> checkedAfter;   // of OptionBoxes(); every other box is unchecked
    std::vector<int> enabledAfter;   // of GatedFields(); every other one is disabled
    const char* suggestedTipsAfter = "";
};

// clang-format off
// Every check box of the main window.
inline const std::vector<int>& OptionBoxes() {
    static const std::vector<int> boxes = {
        IDC_SEND_TAX,         IDC_SEND_FSA,          IDC_SEND_FOODSTAMP,
        IDC_SEND_SURCHARGE,   IDC_SEND_PAYMENT_FEE,  IDC_SEND_CASH_BACK,
        IDC_SEND_DISCOUNT,    IDC_SEND_TIP,          IDC_SEND_SUGGESTIVE_TIP,
        IDC_ALLOW_DONATION,   IDC_ALLOW_ROUNDUP_DONATION, IDC_DEMAND_CREDIT,
        IDC_DEMAND_DEBIT,     IDC_SEND_EWIC_ITEMS,   IDC_ALLOW_BALANCE_EBT,
        IDC_ALLOW_BALANCE_EWIC, IDC_ALLOW_VOID_EWIC, IDC_PROMPT_MANUAL_ENTRY,
        IDC_SEND_TICKET_TYPE_CDC, IDC_SEND_TICKET_TYPE_AUTH, IDC_FORCE_OFFLINE,
        IDC_SUPPRESS_DIALOGS, IDC_MSG_PUMP};
    return boxes;
}

// Every field that a box enables; all start disabled.
inline const std::vector<int>& GatedFields() {
    static const std::vector<int> fields = {
        IDC_TAX_AMOUNT,       IDC_CUSTOMER_CODE,    IDC_FSA_AMOUNT,      IDC_FOODSTAMP_AMOUNT,
        IDC_SURCHARGE_AMOUNT, IDC_PAYMENT_FEE,      IDC_PAYMENT_FEE_DESCRIPTION,
        IDC_CASH_BACK_AMOUNT, IDC_DISCOUNT_AMOUNT,  IDC_TIP_AMOUNT,      IDC_SUGGESTED_TIPS,
        IDC_DONATION_QUESTION};
    return fields;
}

inline const std::vector<OptionRuleCase>& OptionRuleCases() {
    constexpr const char* kSample = "10%:1.00,15%:1.50,18%:1.80,20%:2.00";
    static const std::vector<OptionRuleCase> cases = {
        // Gating boxes.
        {"SendTax", {}, {}, {IDC_SEND_TAX}, {IDC_SEND_TAX}, {IDC_TAX_AMOUNT, IDC_CUSTOMER_CODE}},
        {"SendTaxTwice", {}, {}, {IDC_SEND_TAX, IDC_SEND_TAX}, {}, {}},
        {"SendFsa", {}, {}, {IDC_SEND_FSA}, {IDC_SEND_FSA}, {IDC_FSA_AMOUNT}},
        {"SendFoodstamp", {}, {}, {IDC_SEND_FOODSTAMP}, {IDC_SEND_FOODSTAMP},
         {IDC_FOODSTAMP_AMOUNT}},
        {"SendSurcharge", {}, {}, {IDC_SEND_SURCHARGE}, {IDC_SEND_SURCHARGE},
         {IDC_SURCHARGE_AMOUNT}},
        {"SendPaymentFee", {}, {}, {IDC_SEND_PAYMENT_FEE}, {IDC_SEND_PAYMENT_FEE},
         {IDC_PAYMENT_FEE, IDC_PAYMENT_FEE_DESCRIPTION}},
        {"SendCashBack", {}, {}, {IDC_SEND_CASH_BACK}, {IDC_SEND_CASH_BACK},
         {IDC_CASH_BACK_AMOUNT}},
        {"SendDiscount", {}, {}, {IDC_SEND_DISCOUNT}, {IDC_SEND_DISCOUNT}, {IDC_DISCOUNT_AMOUNT}},
        // Tip boxes.
        {"Tip", {}, {}, {IDC_SEND_TIP}, {IDC_SEND_TIP}, {IDC_TIP_AMOUNT}},
        {"TipTwice", {}, {}, {IDC_SEND_TIP, IDC_SEND_TIP}, {}, {}},
        {"TipThenSuggestive", {}, {}, {IDC_SEND_TIP, IDC_SEND_SUGGESTIVE_TIP},
         {IDC_SEND_SUGGESTIVE_TIP}, {IDC_SUGGESTED_TIPS}},
        {"SuggestiveThenTipKeepsTheSuggestions", {}, {},
         {IDC_SEND_SUGGESTIVE_TIP, IDC_POPULATE_SUGGESTIVE_TIP, IDC_SEND_TIP}, {IDC_SEND_TIP},
         {IDC_TIP_AMOUNT}, kSample},
        {"UncheckingSuggestiveLeavesTip", {IDC_SEND_TIP, IDC_SEND_SUGGESTIVE_TIP},
         {IDC_TIP_AMOUNT, IDC_SUGGESTED_TIPS}, {IDC_SEND_SUGGESTIVE_TIP}, {IDC_SEND_TIP},
         {IDC_TIP_AMOUNT}},
        {"PopulateFillsTheDisabledField", {}, {}, {IDC_POPULATE_SUGGESTIVE_TIP}, {}, {}, kSample},
        // Donation boxes.
        {"Donation", {}, {}, {IDC_ALLOW_DONATION}, {IDC_ALLOW_DONATION}, {IDC_DONATION_QUESTION}},
        {"DonationThenRoundUp", {}, {}, {IDC_ALLOW_DONATION, IDC_ALLOW_ROUNDUP_DONATION},
         {IDC_ALLOW_ROUNDUP_DONATION}, {IDC_DONATION_QUESTION}},
        {"RoundUpThenDonation", {}, {}, {IDC_ALLOW_ROUNDUP_DONATION, IDC_ALLOW_DONATION},
         {IDC_ALLOW_DONATION}, {IDC_DONATION_QUESTION}},
        {"RemainingDonationBoxUnchecked", {}, {},
         {IDC_ALLOW_DONATION, IDC_ALLOW_ROUNDUP_DONATION, IDC_ALLOW_ROUNDUP_DONATION}, {}, {}},
        // Demand boxes.
        {"CreditThenDebit", {}, {}, {IDC_DEMAND_CREDIT, IDC_DEMAND_DEBIT}, {IDC_DEMAND_DEBIT},
         {}},
        {"DebitThenCredit", {}, {}, {IDC_DEMAND_DEBIT, IDC_DEMAND_CREDIT}, {IDC_DEMAND_CREDIT},
         {}},
        // eWIC boxes. Unchecking Balance on EWIC from code must not run its rule, which would
        // uncheck eWIC Items again.
        {"EwicItemsUncheckBothBalances", {IDC_ALLOW_BALANCE_EBT, IDC_ALLOW_BALANCE_EWIC}, {},
         {IDC_SEND_EWIC_ITEMS}, {IDC_SEND_EWIC_ITEMS}, {}},
        {"BalanceOnEbtUnchecksEwicItems", {}, {}, {IDC_SEND_EWIC_ITEMS, IDC_ALLOW_BALANCE_EBT},
         {IDC_ALLOW_BALANCE_EBT}, {}},
        {"BalanceOnEwicUnchecksEwicItems", {}, {}, {IDC_SEND_EWIC_ITEMS, IDC_ALLOW_BALANCE_EWIC},
         {IDC_ALLOW_BALANCE_EWIC}, {}},
        {"BothBalancesTogether", {}, {}, {IDC_ALLOW_BALANCE_EBT, IDC_ALLOW_BALANCE_EWIC},
         {IDC_ALLOW_BALANCE_EBT, IDC_ALLOW_BALANCE_EWIC}, {}},
        {"BalanceOnEwicThenVoid", {}, {}, {IDC_ALLOW_BALANCE_EWIC, IDC_ALLOW_VOID_EWIC},
         {IDC_ALLOW_VOID_EWIC}, {}},
        {"VoidThenBalanceOnEwic", {}, {}, {IDC_ALLOW_VOID_EWIC, IDC_ALLOW_BALANCE_EWIC},
         {IDC_ALLOW_BALANCE_EWIC}, {}},
        // Boxes without a rule change only their own check mark.
        {"BoxesWithoutRules", {}, {},
         {IDC_PROMPT_MANUAL_ENTRY, IDC_SEND_TICKET_TYPE_CDC, IDC_SEND_TICKET_TYPE_AUTH,
          IDC_FORCE_OFFLINE, IDC_SUPPRESS_DIALOGS, IDC_MSG_PUMP},
         {IDC_PROMPT_MANUAL_ENTRY, IDC_SEND_TICKET_TYPE_CDC, IDC_SEND_TICKET_TYPE_AUTH,
          IDC_FORCE_OFFLINE, IDC_SUPPRESS_DIALOGS, IDC_MSG_PUMP},
         {}},
    };
    return cases;
}
// clang-format on
