/*
 * Asks the operator for a question, its time-out and two answer texts, and turns what was
 * confirmed into XML element lines. GetAnswerPrompt makes a fresh dialog object for each use,
 * DoModal fills it with defaults and runs it through the owner window, and ExtraElements reads the
 * members afterwards.
 */
#include "dialogs/AnswerSetupDlg.h"

#include "window/ControlIds.h"

void CAnswerSetupDlg::OnInitDialog() {
    // The defaults are put in after the members' first (empty) transfer, so they are what
    // the dialog shows whatever the members held.
    m_answer1 = "YES";
    m_answer2 = "NO";
    m_question = "Begin Payment?";
    m_timeout = "30";
}

int CAnswerSetupDlg::DoModal() {
    // This overwrites whatever the members held, so values set before DoModal are lost. After a
    // cancel the members hold the defaults, not the operator's edits, so the result has to be
    // checked before ExtraElements is used.
    OnInitDialog();
    PromptDialogData data;
    data.templateId = IDD_ANSWER_SETUP;
    data.texts = {{IDC_ANSWER_SETUP_QUESTION, m_question},
                  {IDC_ANSWER_SETUP_ANSWER1, m_answer1},
                  {IDC_ANSWER_SETUP_ANSWER2, m_answer2},
                  {IDC_ANSWER_SETUP_TIMEOUT, m_timeout}};
    data.spinRanges = {{IDC_ANSWER_SETUP_SPIN, {kTimeoutMin, kTimeoutMax}}};
    const int result = m_owner.DoModalPrompt(data);
    if (result == IDOK) {
        m_question = data.texts[IDC_ANSWER_SETUP_QUESTION];
        m_answer1 = data.texts[IDC_ANSWER_SETUP_ANSWER1];
        m_answer2 = data.texts[IDC_ANSWER_SETUP_ANSWER2];
        m_timeout = data.texts[IDC_ANSWER_SETUP_TIMEOUT];
    }
    return result;
}

std::string CAnswerSetupDlg::ExtraElements() const {
    std::string out;
    if (!m_question.empty()) out += "\t\t<Question>" + m_question + "</Question>\r\n";
    if (!m_timeout.empty()) out += "\t\t<QuestionTimeout>" + m_timeout + "</QuestionTimeout>\r\n";
    if (!m_answer1.empty()) out += "\t\t<AnswerYes>" + m_answer1 + "</AnswerYes>\r\n";
    if (!m_answer2.empty()) out += "\t\t<AnswerNo>" + m_answer2 + "</AnswerNo>\r\n";
    return out;
}

std::optional<std::string> GetAnswerPrompt(IWindowPort& owner,
                                           std::map<int, std::string>* confirmed) {
    CAnswerSetupDlg dlg(owner);
    if (dlg.DoModal() != IDOK) return std::nullopt;
    // Reached only after OK, so a cancel leaves the caller's map untouched; on OK the assignment
    // replaces its whole content.
    if (confirmed != nullptr) {
        *confirmed = {{IDC_ANSWER_SETUP_QUESTION, dlg.m_question},
                      {IDC_ANSWER_SETUP_ANSWER1, dlg.m_answer1},
                      {IDC_ANSWER_SETUP_ANSWER2, dlg.m_answer2},
                      {IDC_ANSWER_SETUP_TIMEOUT, dlg.m_timeout}};
    }
    return dlg.ExtraElements();
}
