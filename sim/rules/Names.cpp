/*
 * Holds the fixed words of the request and reply vocabulary, and the test cards, as constant
 * tables, and hands them out as read-only views. The two lookups treat a miss differently:
 * IsKnownElement answers false, while TestCardFor falls back to a default card. The tables are
 * compile-time data that nothing changes, so the spans and references stay valid for the whole run
 * and can be read from several threads without a lock.
 */
#include "sim/rules/Names.h"

#include <algorithm>
#include <iterator>

namespace tillgate {
namespace {

// In byte order, for the lookup. Anything else in a request is ignored and named in the
// verbose log.
constexpr std::string_view kKnownElements[] = {"AcqRefData",
                                               "Admin",
                                               "Amount",
                                               "AnswerNo",
                                               "AnswerYes",
                                               "AuthCode",
                                               "BalanceOnEBT",
                                               "BalanceOnEWIC",
                                               "BatchItemCount",
                                               "BatchNo",
                                               "BatchSummary",
                                               "CardType",
                                               "CashBack",
                                               "CreditPurchaseAmount",
                                               "CreditPurchaseCount",
                                               "CreditReturnAmount",
                                               "CreditReturnCount",
                                               "CustomerCode",
                                               "DebitPurchaseAmount",
                                               "DebitPurchaseCount",
                                               "DebitReturnAmount",
                                               "DebitReturnCount",
                                               "Directive",
                                               "Discount",
                                               "Donation",
                                               "DonationQuestion",
                                               "FSAAmount",
                                               "FoodstampAmount",
                                               "ForceOffline",
                                               "Frequency",
                                               "Gratuity",
                                               "GratuitySuggestions",
                                               "Greeting",
                                               "InvoiceNo",
                                               "ItemPrice1",
                                               "ItemQty1",
                                               "LineItem",
                                               "MaxTransactions",
                                               "MerchantID",
                                               "MsgPump",
                                               "NetBatchTotal",
                                               "OfflineTransactionPurchaseLimit",
                                               "OperatorID",
                                               "PLUItem1",
                                               "POSPackageID",
                                               "PaymentFee",
                                               "PaymentFeeDescription",
                                               "PaymentType",
                                               "PlaceHolderAmount",
                                               "ProcessData",
                                               "Purchase",
                                               "Question",
                                               "QuestionTimeout",
                                               "RecordNo",
                                               "RefNo",
                                               "ResponseTimeout",
                                               "SecondsForCardRead",
                                               "SequenceNo",
                                               "SurchargeWithLookup",
                                               "TStream",
                                               "Tax",
                                               "Terms",
                                               "TermsTimeOut",
                                               "TranCode",
                                               "TranType",
                                               "Transaction",
                                               "UseLastCardID",
                                               "UserTrace",
                                               "VoidOnEWIC",
                                               "VoucherNo",
                                               "WindowHWND"};

// The row order has a meaning: the first row is also the card for a payment type that is not
// listed, so Credit has to stay on top. A second row with the same payment type would not be
// reached by TestCardFor, which stops at the first match. The digits are text, so "0008" keeps its
// leading zeros.
constexpr TestCard kTestCards[] = {
    {"Credit", "VISA", "1111", false}, {"Debit", "MASTERCARD", "4444", true},
    {"EBTFood", "EBT", "0008", true},  {"EBTCash", "EBT", "0008", true},
    {"EBTeWIC", "EWIC", "0016", true}, {"GIFT", "GIFT", "7006", false},
};

// Each brand used in kTestCards is in this list too; a test card of a new brand needs its entry
// here to keep that so. Unlike the element names, these are not in byte order, so a binary search
// over them would miss entries.
constexpr std::string_view kBrands[] = {"VISA",    "MASTERCARD", "AMEX",     "DISCOVER",
                                        "DINERS",  "JCB",        "UNIONPAY", "MAESTRO",
                                        "INTERAC", "EBT",        "EWIC",     "GIFT"};
// "FALLBACK SWIPE" is a single entry with a blank inside, so a text made of these names cannot be
// split at blanks.
constexpr std::string_view kEntryMethods[] = {"CHIP", "CONTACTLESS", "SWIPE", "FALLBACK SWIPE",
                                              "KEYED"};
// Written with one capital, unlike the brands and entry methods; a plain string_view comparison is
// case-sensitive, so "APPROVED" does not equal the entry here.
constexpr std::string_view kStatuses[] = {"Success", "Approved", "Declined", "Error", "Cancelled"};
constexpr std::string_view kOrigins[] = {"Server", "Device", "Processor"};

}  // namespace

std::span<const std::string_view> KnownRequestElements() { return kKnownElements; }

bool IsKnownElement(std::string_view name) {
    // Works only while the table is in byte order; a name added out of place can make the search
    // miss it or its neighbours. Capitals sort before small letters, so "FSAAmount" stands before
    // "FoodstampAmount" and "TranType" before "Transaction", and a name stands before its own
    // extensions, as "Question" before "QuestionTimeout". The match is exact: "Amount" is known,
    // "amount" and an empty name are not.
    return std::binary_search(std::begin(kKnownElements), std::end(kKnownElements), name);
}

std::span<const TestCard> TestCards() { return kTestCards; }

const TestCard& TestCardFor(std::string_view paymentType) {
    // Compares the whole text, case included: "EBTCash" gives the EBT card "0008" and "GIFT" the
    // gift card, but "Gift" matches no row.
    for (const TestCard& card : kTestCards) {
        if (card.paymentType == paymentType) return card;
    }
    // An empty or unlisted payment type gets the Credit row, VISA "1111". The caller always has a
    // card to work with and no sign that it is the fallback; one that must tell the two apart can
    // compare the card's paymentType with what it asked for.
    return kTestCards[0];
}

std::span<const std::string_view> CardBrands() { return kBrands; }
std::span<const std::string_view> EntryMethods() { return kEntryMethods; }
std::span<const std::string_view> ReplyStatuses() { return kStatuses; }
std::span<const std::string_view> ReplyOrigins() { return kOrigins; }

}  // namespace tillgate
