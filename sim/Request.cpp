/*
 * Turns the bytes of a request into a pugixml tree and answers questions about it by element name.
 * Parse has to succeed before the other methods are of use: it fills the tree and picks the
 * section, and both stay in the object. Get does the search on which Value and Is rest, while
 * UnknownElements walks the same tree against the table of known names. The free functions work on
 * single texts and need no Request.
 */
#include "Request.h"

#include <algorithm>
#include <set>

namespace tillgate {
namespace {

// Every element name the console sends, and the envelope's: anything else is ignored and named
// in the verbose log.
const std::set<std::string, std::less<>> kKnownElements = {"TStream",
                                                           "Transaction",
                                                           "Admin",
                                                           "Directive",
                                                           "TranCode",
                                                           "Greeting",
                                                           "WindowHWND",
                                                           "LineItem",
                                                           "MsgPump",
                                                           "PaymentType",
                                                           "UseLastCardID",
                                                           "CardType",
                                                           "PlaceHolderAmount",
                                                           "OperatorID",
                                                           "InvoiceNo",
                                                           "RefNo",
                                                           "Amount",
                                                           "Purchase",
                                                           "Tax",
                                                           "FSAAmount",
                                                           "SurchargeWithLookup",
                                                           "FoodstampAmount",
                                                           "CashBack",
                                                           "PaymentFee",
                                                           "Discount",
                                                           "Gratuity",
                                                           "PaymentFeeDescription",
                                                           "GratuitySuggestions",
                                                           "CustomerCode",
                                                           "BalanceOnEBT",
                                                           "BalanceOnEWIC",
                                                           "VoidOnEWIC",
                                                           "Donation",
                                                           "DonationQuestion",
                                                           "PLUItem1",
                                                           "ItemPrice1",
                                                           "ItemQty1",
                                                           "AuthCode",
                                                           "VoucherNo",
                                                           "AcqRefData",
                                                           "ProcessData",
                                                           "SecondsForCardRead",
                                                           "ForceOffline",
                                                           "MaxTransactions",
                                                           "OfflineTransactionPurchaseLimit",
                                                           "Terms",
                                                           "TermsTimeOut",
                                                           "Question",
                                                           "QuestionTimeout",
                                                           "AnswerYes",
                                                           "AnswerNo",
                                                           "MerchantID",
                                                           "UserTrace",
                                                           "POSPackageID",
                                                           "SequenceNo",
                                                           "TranType",
                                                           "RecordNo",
                                                           "Frequency",
                                                           "ResponseTimeout",
                                                           "BatchSummary",
                                                           "BatchItemCount",
                                                           "BatchNo",
                                                           "CreditPurchaseAmount",
                                                           "CreditPurchaseCount",
                                                           "CreditReturnAmount",
                                                           "CreditReturnCount",
                                                           "DebitPurchaseAmount",
                                                           "DebitPurchaseCount",
                                                           "DebitReturnAmount",
                                                           "DebitReturnCount",
                                                           "NetBatchTotal"};

}  // namespace

// Case counts, and the whole name must match. The set's std::less<> lets it search with a
// string_view, so no string is built for a lookup.
bool IsKnownElement(std::string_view name) {
    return kKnownElements.find(name) != kKnownElements.end();
}

// The limit counts bytes, not characters. A shorter text comes back whole, as substr stops at the
// end by itself.
std::string Clip(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

// Reads up to the first character that is not a digit, so "12ab" gives 12 while " 12" and "-5"
// give 0. `cap` must not be negative and must leave room for cap * 10 + 9 in a long, since the
// product is formed before the limit applies.
long LeadingNumber(std::string_view text, long cap) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Limiting at each digit keeps a long run of digits from overflowing. With a cap of 99,
        // "2505" goes 2, 25, then 250 cut to 99, then 995 cut to 99.
        value = std::min(cap, value * 10 + (c - '0'));
    }
    return value;
}

// load_buffer works on a copy of its own, so `text` may go away once this returns. `problem` is
// written only on failure.
bool Request::Parse(std::string_view text, std::string& problem) {
    const pugi::xml_parse_result result =
        m_doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        problem = std::string("Request is not well-formed XML: ") + result.description();
        return false;
    }
    const pugi::xml_node root = m_doc.document_element();
    // A missing root has an empty name in pugixml, so it fails here as well without a check of its
    // own.
    if (std::string_view(root.name()) != "TStream") {
        problem = "Request is not a TStream document";
        return false;
    }
    m_section = root.first_child();
    // Text may stand before the first element, and only an element can be the section. A root
    // without child elements leaves m_section null and still counts as parsed; Section then gives
    // "".
    while (m_section && m_section.type() != pugi::node_element) {
        m_section = m_section.next_sibling();
    }
    return true;
}

// The search starts at the document, so it can find the root too, and goes depth first: an element
// nested in an earlier block comes before a later one at the top.
std::optional<std::string> Request::Get(std::string_view name) const {
    const pugi::xml_node node = m_doc.find_node([name](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && name == n.name();
    });
    // A missing element and an empty one differ here: the first gives nullopt, the second an empty
    // string.
    if (!node) return std::nullopt;
    // child_value gives the element's own first text or CDATA child, so a block that holds only
    // elements gives "".
    return std::string(node.child_value());
}

std::string Request::Value(std::string_view name) const { return Get(name).value_or(""); }

// False for a missing element even when `value` is "", which a comparison through Value would
// accept.
bool Request::Is(std::string_view name, std::string_view value) const {
    const auto got = Get(name);
    return got && *got == value;
}

std::string Request::Section() const { return m_section ? m_section.name() : ""; }

std::vector<std::string> Request::UnknownElements() const {
    // for_each returns true to go on and false to end the whole walk. The children of an unknown
    // element are still visited, so they may be named as well.
    struct Walker : pugi::xml_tree_walker {
        std::vector<std::string> names;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element) return true;
            if (IsKnownElement(node.name())) return true;
            // Clipped before the comparison, so names that agree in their first 64 bytes are
            // listed once.
            const std::string name = Clip(node.name());
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
            // The sixteenth name is still added and then ends the walk.
            return names.size() < 16;
        }
    } walker;
    // traverse is not a const member, though this walker only reads the nodes.
    const_cast<pugi::xml_document&>(m_doc).traverse(walker);
    return walker.names;
}

}  // namespace tillgate
