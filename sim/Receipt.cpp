/*
 * Builds the text lines of sale and void receipts and writes such lines into a reply as numbered
 * elements. SaleReceipt and VoidReceipt only return a vector of lines, laid out through the same
 * column, date and rule helpers; AddPrintData then passes a vector to the writer, so layout and
 * reply format stay apart. The date and time are the local clock's when the lines are built, not
 * values of the record.
 */
#include "Receipt.h"

#include <cctype>
#include <cstdio>

#include "Reply.h"
#include "Texts.h"
#include "platform/LocalTime.h"

namespace tillgate {
namespace {

constexpr const char* kRule = "........................................";

// A receipt line of 40 columns: the label left, the value right.
std::string Columns(const std::string& left, const std::string& right) {
    // At 40 characters or more a single space is used, which keeps the unsigned subtraction from
    // wrapping; the line then runs past 40 columns instead of losing text. A 7-character label
    // with a 5-character value gets 28 spaces.
    const std::size_t used = left.size() + right.size();
    return left + std::string(used < 40 ? 40 - used : 1, ' ') + right;
}

std::string DateAndTime() {
    const platform::LocalTime now = platform::LocalTimeNow();
    char date[32];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", now.month, now.day, now.year);
    return Columns("DATE: " + std::string(date), "TIME: " + platform::TimeOfDayText(now));
}

}  // namespace

std::string MaskedAccount(std::string_view lastFour) {
    return "XXXXXXXXXXXX" + std::string(lastFour);
}

std::vector<std::string> SaleReceipt(const Record& record, const std::string& entry,
                                     const AuthorizationAmounts& amounts,
                                     const AmountDecision& decision) {
    std::vector<std::string> lines;
    std::string title = record.tranCode;
    // toupper is undefined for negative values other than EOF, so the char goes through unsigned
    // char first.
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lines.push_back(title);
    lines.push_back(DateAndTime());
    lines.push_back(Columns("CARD: " + record.brand, MaskedAccount(record.lastFour)));
    lines.push_back("ENTRY: " + entry);
    if (!record.invoiceNo.empty()) lines.push_back(Columns("INVOICE: ", record.invoiceNo));
    lines.push_back(Columns("REF: ", record.refNo));
    if (!record.authCode.empty()) lines.push_back(Columns("AUTH CODE: ", record.authCode));
    lines.push_back(Columns("RECORD: ", record.recordNo));
    lines.push_back(kRule);
    lines.push_back(Columns("AMOUNT:", "$" + FormatAmount(record.purchase)));
    // The further amounts that change the total; parts of the purchase are not repeated.
    for (std::size_t i = 1; i < amounts.parts.size(); ++i) {
        const AmountPart& part = amounts.parts[i];
        // The sign decides only the prefix, and the cents are formatted as they stand: sign -1
        // with 500 cents gives -$ before the amount.
        if (part.sent && part.sign != 0 && part.cents != 0) {
            lines.push_back(Columns(std::string(part.name) + ":",
                                    (part.sign < 0 ? "-$" : "$") + FormatAmount(part.cents)));
        }
    }
    if (decision.donation > 0) {
        lines.push_back(Columns("DONATION:", "$" + FormatAmount(decision.donation)));
    }
    lines.push_back(Columns("TOTAL:", "$" + FormatAmount(decision.total)));
    // Covers a partial approval: with a total of 5000 cents and 3000 approved, both amounts are
    // printed.
    if (decision.Approved() && decision.amount != decision.total) {
        lines.push_back(Columns("APPROVED AMOUNT:", "$" + FormatAmount(decision.amount)));
    }
    lines.push_back(kRule);
    lines.push_back(decision.reply.text);
    if (decision.Approved() && GoesIntoBatch(record.tranCode)) {
        lines.push_back("....I AGREE TO PAY THE ABOVE TOTAL");
        lines.push_back("....AMOUNT ACCORDING TO CARD ISSUER");
        lines.push_back("....AGREEMENT");
    }
    return lines;
}

std::vector<std::string> VoidReceipt(const Record& record) {
    // Every tran code other than exactly Sale takes the return title.
    return {record.tranCode == "Sale" ? "VOID SALE" : "VOID RETURN",
            DateAndTime(),
            Columns("CARD: " + record.brand, MaskedAccount(record.lastFour)),
            Columns("REF: ", record.refNo),
            Columns("RECORD: ", record.recordNo),
            kRule,
            Columns("VOID AMOUNT:", "-$" + FormatAmount(record.amount)),
            kRule,
            "VOIDED"};
}

void AddPrintData(ReplyWriter& reply, const std::vector<std::string>& lines) {
    reply.Open("PrintData");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        reply.Element("Line" + std::to_string(i + 1), lines[i]);
    }
    reply.Close();
}

}  // namespace tillgate
