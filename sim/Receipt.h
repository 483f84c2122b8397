#pragma once

// The receipts of the simulator's replies: 40 columns, the card only ever by its last four
// digits, written as a PrintData block of Line1...LineN.

#include <string>
#include <string_view>
#include <vector>

#include "AmountRules.h"
#include "CardHost.h"

namespace tillgate {

class ReplyWriter;

// The account number as replies, reports and receipts show it: its last four digits.
std::string MaskedAccount(std::string_view lastFour);

// The receipt of an Authorization filed as `record`: its entry method, the amounts it sent and
// the host's (or the store's) decision.
std::vector<std::string> SaleReceipt(const Record& record, const std::string& entry,
                                     const AuthorizationAmounts& amounts,
                                     const AmountDecision& decision);
// The receipt of a void of `record`.
std::vector<std::string> VoidReceipt(const Record& record);

// Adds the PrintData block: one LineN element per line, numbered from 1.
void AddPrintData(ReplyWriter& reply, const std::vector<std::string>& lines);

}  // namespace tillgate
