#include "reply/ReplyFields.h"

#include <string_view>

#include "reply/Receipt.h"
#include "reply/XmlReader.h"
#include "window/ControlIds.h"
#include "window/WindowPort.h"

namespace {

constexpr ReplyField kReplyFields[kReplyFieldCount] = {
    {"Purchase", IDC_AMOUNT},
    {"RefNo", IDC_REFERENCE_NO},
    {"AuthCode", IDC_AUTH_CODE},
    {"AcqRefData", IDC_ACQ_REF_DATA},
    {"ProcessData", IDC_PROCESS_DATA},
    {"RecordNo", IDC_RECORD_NUMBER},
    {"TextResponse", IDC_TEXT_RESPONSE},
};

constexpr auto kFieldNames = [] {
    std::array<std::string_view, kReplyFieldCount> names;
    for (std::size_t i = 0; i < kReplyFieldCount; ++i) names[i] = kReplyFields[i].element;
    return names;
}();

}  // namespace

std::span<const ReplyField, kReplyFieldCount> ReplyFields() { return kReplyFields; }

ReplyValues ReadReplyValues(const std::string& reply) {
    ReplyValues values;
    CXmlReader reader;
    if (!reader.Load(reply)) return values;  // the reader's error text is not shown
    values.parsed = true;

    // The first element of each field's name and of each line's, from one walk: each element
    // is a line, or compared with the seven names.
    std::array<CXmlElement, kReplyFieldCount> found;
    CReceiptLines lines(1);
    reader.ForEachElement([&](std::string_view name, const CXmlElement& element) {
        if (lines.Offer(name, element)) return;
        for (std::size_t i = 0; i < kReplyFieldCount; ++i) {
            if (!found[i] && name == kFieldNames[i]) {
                found[i] = element;
                return;
            }
        }
    });
    for (std::size_t i = 0; i < kReplyFieldCount; ++i) {
        if (found[i]) found[i].AppendText(values.fields[i].emplace());
    }
    values.receipt = lines.Text();
    return values;
}

bool InterpretReply(IWindowPort& window, CTraceLog& log, const std::string& reply) {
    const ReplyValues values = ReadReplyValues(reply);
    if (!values.parsed) return false;
    for (std::size_t i = 0; i < kReplyFieldCount; ++i) {
        // The amount field normalises the text set into it as it does typed text.
        if (values.fields[i]) window.SetDlgItemText(kReplyFields[i].controlId, *values.fields[i]);
    }
    if (!values.receipt.empty()) ShowReceipt(window, log, values.receipt);
    return true;
}
