/*
 * Finds a batch's totals in a reply by searching for tag text; kFields fixes both which totals the
 * fall-back looks for and the order it writes them in.
 */
#include "reply/BatchSummary.h"

namespace {

constexpr std::string_view kFields[] = {
    "BatchItemCount",     "BatchNo",           "CreditPurchaseAmount", "CreditPurchaseCount",
    "CreditReturnAmount", "CreditReturnCount", "DebitPurchaseAmount",  "DebitPurchaseCount",
    "DebitReturnAmount",  "DebitReturnCount",  "NetBatchTotal",
};

constexpr std::string_view kBlockOpen = "<BatchSummary>";
constexpr std::string_view kBlockClose = "</BatchSummary>";

}  // namespace

std::span<const std::string_view> BatchSummaryFields() { return kFields; }

std::string ExtractTagText(const std::string& text, const std::string& name) {
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const std::size_t start = text.find(open);
    if (start == std::string::npos) return {};
    // Searching from the opening tag skips an earlier closing one, which would make the length
    // below wrap around.
    const std::size_t end = text.find(close, start);
    if (end == std::string::npos) return {};
    // `end - start` still counts the opening tag. In "<BatchNo>12</BatchNo>" the closing tag is at
    // 11 and the opening one is 9 long, which leaves 2 characters.
    return text.substr(start + open.size(), end - start - open.size());
}

std::string BatchCloseSummaryText(const std::string& reply) {
    // The closing tag is looked for from the opening one: a stray closing tag before the block
    // would otherwise cut it to nothing.
    const std::size_t open = reply.find(kBlockOpen);
    const std::size_t close =
        open == std::string::npos ? std::string::npos : reply.find(kBlockClose, open);
    if (close != std::string::npos) return reply.substr(open, close + kBlockClose.size() - open);

    std::string summary;
    for (const std::string_view field : kFields) {
        const std::string name(field);
        const std::string value = ExtractTagText(reply, name);
        // A missing total and an empty one look alike here, and neither gets a line; "0.00" is
        // kept.
        if (value.empty()) continue;
        summary += "\t\t<" + name + ">" + value + "</" + name + ">\r\n";
    }
    return summary;
}
