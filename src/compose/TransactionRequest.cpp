// The transaction and admin requests named by a tran code: server version, batch summary and
// close, store-and-forward, and the two voids by record number.

#include <string_view>

#include "compose/Composers.h"
#include "compose/RequestText.h"
#include "window/WindowPort.h"
#include "window/ControlIds.h"

namespace {

bool IsAdministrativeCode(std::string_view code) {
    return code == "BatchSummary" || code == "BatchClose" || code == "SAF_ForwardAll" ||
           code == "SAF_Statistics";
}

}  // namespace

std::string ComposeTransactionRequest(const IWindowPort& w, const std::string& code,
                                      const std::string& section,
                                      const std::string& extraElements) {
    auto text = [&w](int id) { return w.GetDlgItemText(id); };
    std::string out;
    out.reserve(2048 + extraElements.size());  // the largest request is about 1.6 KB
    auto optional = [&out, &w](std::string_view name, int id) {
        AppendFieldElement(out, w, name, id);
    };

    AppendEnvelopeStart(out, section);

    // Merchant block: the console has no merchant identifier, so MerchantID is always empty.
    out += "\t\t<MerchantID></MerchantID>\r\n";
    optional("OperatorID", IDC_OPERATOR_ID);
    AppendElement(out, "UserTrace", GetUserTrace());
    AppendElement(out, "POSPackageID", kPosPackageId, 1);

    if (code == "ServerVersion") {
        AppendElement(out, "TranCode", code);
        AppendElement(out, "SequenceNo", g_sequenceNo);
    } else if (IsAdministrativeCode(code)) {
        out += "\t\t<TranType>Administrative</TranType>\r\n";
        AppendElement(out, "TranCode", code);
        AppendElement(out, "SequenceNo", g_sequenceNo);
    } else if (code == "VoidSaleByRecordNo" || code == "VoidReturnByRecordNo") {
        out += "\t\t<TranType>Credit</TranType>\r\n";
        AppendElement(out, "TranCode", code);
        optional("InvoiceNo", IDC_INVOICE_NO);
        optional("RefNo", IDC_REFERENCE_NO);
        optional("AuthCode", IDC_AUTH_CODE);
        out += "\t\t<Amount>\r\n";
        AppendElement(out, "Purchase", text(IDC_AMOUNT), 3);
        out += "\t\t</Amount>\r\n";
        AppendElement(out, "SequenceNo", g_sequenceNo);
        AppendElement(out, "RecordNo", text(IDC_RECORD_NUMBER));
        out += "\t\t<Frequency>OneTime</Frequency>\r\n";
        optional("AcqRefData", IDC_ACQ_REF_DATA);
        optional("ProcessData", IDC_PROCESS_DATA);
    }

    // Common tail: the store-and-forward settings travel with every request of this kind.
    out += extraElements;
    if (w.IsDlgButtonChecked(IDC_FORCE_OFFLINE)) out += "\t\t<ForceOffline>Y</ForceOffline>\r\n";
    optional("MaxTransactions", IDC_MAX_TRANS);
    const std::string limit = text(IDC_PURCHASE_LIMIT_MAX);
    if (limit != "0.00") AppendElement(out, "OfflineTransactionPurchaseLimit", limit);
    optional("ResponseTimeout", IDC_RESPONSE_TIMEOUT);

    AppendEnvelopeEnd(out, section);
    return out;
}
