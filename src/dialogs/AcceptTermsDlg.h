#pragma once

// The Accept Terms prompt (template 146): the terms the cardholder is asked to accept and the
// pad's time-out. The values confirmed with OK are remembered for the life of the process.

#include <map>
#include <optional>
#include <string>

#include "window/WindowPort.h"

// Last terms and time-out confirmed with OK; the dialog reopens with them. Not saved.
extern std::string g_termsText;
extern std::string g_termsTimeout;

class CAcceptTermsDlg {
public:
    // Range of the time-out's up-down arrows; a typed value outside it is kept as typed.
    static constexpr int kTimeoutMin = 20;
    static constexpr int kTimeoutMax = 240;

    explicit CAcceptTermsDlg(IWindowPort& owner) : m_owner(owner) {}

    // Shows the members, and on OK takes the edited texts back. IDOK or IDCANCEL.
    int DoModal();

    std::string m_terms;    // edit 1201; line breaks as CR LF
    std::string m_timeout;  // edit 1202

private:
    IWindowPort& m_owner;
};

// The Terms and TermsTimeOut element lines, each only when its value is non-empty.
std::string AcceptTermsElements(const std::string& terms, const std::string& timeout);

// The "Accept Terms" button's prompt: runs the dialog with the remembered values, remembers
// what OK confirmed and returns the extra elements for "AcceptTerms"; nullopt when cancelled,
// leaving the remembered values as they were. `confirmed`, when given, gets the texts
// confirmed by control ID.
std::optional<std::string> AcceptTermsPrompt(IWindowPort& owner,
                                             std::map<int, std::string>* confirmed = nullptr);
