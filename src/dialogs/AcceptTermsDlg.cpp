/*
 * Shows the terms prompt through the owner window and turns the confirmed texts into XML element
 * lines. AcceptTermsPrompt loads the two globals into a dialog object, DoModal passes them on in a
 * PromptDialogData, and an IDOK result alone carries the edited texts back into the globals before
 * the elements are built.
 */
#include "dialogs/AcceptTermsDlg.h"

#include "window/ControlIds.h"

std::string g_termsText;
std::string g_termsTimeout = "20";

int CAcceptTermsDlg::DoModal() {
    PromptDialogData data;
    data.templateId = IDD_ACCEPT_TERMS;
    data.texts = {{IDC_ACCEPT_TERMS_TEXT, m_terms}, {IDC_ACCEPT_TERMS_TIMEOUT, m_timeout}};
    data.spinRanges = {{IDC_ACCEPT_TERMS_SPIN, {kTimeoutMin, kTimeoutMax}}};
    const int result = m_owner.DoModalPrompt(data);
    if (result == IDOK) {
        // The edited texts come back in the same map, keyed by control ID. An ID missing from it
        // would read as an empty string, and AcceptTermsElements would then leave its element out.
        m_terms = data.texts[IDC_ACCEPT_TERMS_TEXT];
        m_timeout = data.texts[IDC_ACCEPT_TERMS_TIMEOUT];
    }
    return result;
}

std::string AcceptTermsElements(const std::string& terms, const std::string& timeout) {
    std::string out;
    if (!terms.empty()) out += "\t\t<Terms>" + terms + "</Terms>\r\n";
    if (!timeout.empty()) out += "\t\t<TermsTimeOut>" + timeout + "</TermsTimeOut>\r\n";
    return out;
}

std::optional<std::string> AcceptTermsPrompt(IWindowPort& owner,
                                             std::map<int, std::string>* confirmed) {
    CAcceptTermsDlg dlg(owner);
    dlg.m_terms = g_termsText;
    dlg.m_timeout = g_termsTimeout;
    if (dlg.DoModal() != IDOK) return std::nullopt;
    g_termsText = dlg.m_terms;
    g_termsTimeout = dlg.m_timeout;
    if (confirmed != nullptr) {
        *confirmed = {{IDC_ACCEPT_TERMS_TEXT, dlg.m_terms},
                      {IDC_ACCEPT_TERMS_TIMEOUT, dlg.m_timeout}};
    }
    return AcceptTermsElements(g_termsText, g_termsTimeout);
}
