#include "reply/ReplyFields.h"

#include "reply/Receipt.h"
#include "reply/XmlReader.h"
#include "window/ControlIds.h"
#include "window/WindowPort.h"

namespace {

constexpr ReplyField kReplyFields[] = {
    {"Purchase", IDC_AMOUNT},
    {"RefNo", IDC_REFERENCE_NO},
    {"AuthCode", IDC_AUTH_CODE},
    {"AcqRefData", IDC_ACQ_REF_DATA},
    {"ProcessData", IDC_PROCESS_DATA},
    {"RecordNo", IDC_RECORD_NUMBER},
    {"TextResponse", IDC_TEXT_RESPONSE},
};

}  // namespace

std::span<const ReplyField> ReplyFields() { return kReplyFields; }

bool InterpretReply(IWindowPort& window, CTraceLog& log, const std::string& reply) {
    CXmlReader reader;
    if (!reader.Load(reply)) return false;  // the reader's error text is not shown

    std::string value;
    for (const ReplyField& field : kReplyFields) {
        // The amount field normalises the text set into it as it does typed text.
        if (reader.GetValue(field.element, value)) window.SetDlgItemText(field.controlId, value);
    }
    // The receipt lines come from the same parse of the same text.
    const std::string receipt = ReadReceiptLines(reader, 1);
    if (!receipt.empty()) ShowReceipt(window, log, receipt);
    return true;
}
