#pragma once

// The Answer Setup prompt (template 145) of "Get Answer": a question, its time-out and the
// two answer buttons' texts. Every use starts from the defaults; nothing is remembered.

#include <map>
#include <optional>
#include <string>

#include "window/WindowPort.h"

class CAnswerSetupDlg {
public:
    // Range of the time-out's up-down arrows; a typed value outside it is kept as typed.
    static constexpr int kTimeoutMin = 10;
    static constexpr int kTimeoutMax = 120;

    explicit CAnswerSetupDlg(IWindowPort& owner) : m_owner(owner) {}

    // Opens with the defaults ("YES", "NO", "Begin Payment?", "30"), and on OK takes the
    // edited texts back. IDOK or IDCANCEL (Escape or the close box: there is no Cancel).
    int DoModal();

    // The Question, QuestionTimeout, AnswerYes and AnswerNo element lines in this order,
    // each only when its value is non-empty.
    std::string ExtraElements() const;

    std::string m_answer1;   // edit 1209
    std::string m_answer2;   // edit 1210
    std::string m_question;  // edit 1208
    std::string m_timeout;   // edit 1206

private:
    void OnInitDialog();

    IWindowPort& m_owner;
};

// The "Get Answer" button's prompt: the extra elements for "GetAnswer", or nullopt when the
// operator did not confirm with OK; `confirmed`, when given, gets the texts confirmed by
// control ID.
std::optional<std::string> GetAnswerPrompt(IWindowPort& owner,
                                           std::map<int, std::string>* confirmed = nullptr);
