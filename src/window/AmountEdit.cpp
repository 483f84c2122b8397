#include "window/AmountEdit.h"

#include <algorithm>

namespace {

std::string StripLeadingZeros(const std::string& s) {
    auto first = s.find_first_not_of('0');
    return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace

CAmountEdit::~CAmountEdit() {
    if (m_host != nullptr) m_host->ForgetLogic();
}

void CAmountEdit::SetAmount(long cents) {
    if (m_host == nullptr) return;
    const std::string digits = std::to_string(cents);
    if (StripLeadingZeros(digits).size() > kMaxLength) {
        m_host->SetWindowText(digits);  // refused by the update handling, with its beep
        return;
    }
    // What the update handling makes of the digits, set in one change of the text rather than
    // two (a window's text costs its layout each time), or not at all when the field shows it
    // already (built with its starting amount); the update handling then finds it as it is.
    const std::string shown = FormatAmount(digits);
    if (m_host->GetWindowText() != shown) m_host->SetWindowText(shown);
    m_shownText = m_amountText;
    m_host->MoveCaretToEnd();
}

std::string CAmountEdit::ShownAmount(long cents) {
    const std::string digits = std::to_string(cents);
    return StripLeadingZeros(digits).size() > kMaxLength ? std::string() : Formatted(digits);
}

std::string CAmountEdit::FormatAmount(const std::string& text) {
    m_amountText = Formatted(text);
    return m_amountText;
}

std::string CAmountEdit::Formatted(const std::string& text) {
    std::string s = text;
    s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
    s = StripLeadingZeros(s);
    switch (s.size()) {
        case 0: s = "0.00"; break;
        case 1: s = "0.0" + s; break;
        case 2: s = "0." + s; break;
        default: s.insert(s.size() - 2, 1, '.'); break;
    }
    return s;
}

void CAmountEdit::OnUpdate() {
    if (m_host == nullptr) return;
    const std::string text = m_host->GetWindowText();
    if (text == m_amountText) return;  // ends the re-entry caused by setting the text below
    // A dot still counts towards the limit here: a 9 typed after 123456.78 makes ten characters
    // and is refused.
    const std::string digits = StripLeadingZeros(text);
    FormatAmount(digits);
    if (digits.size() > kMaxLength) {
        // Re-entering with the shown text makes the amount text the previous amount again.
        m_host->SetWindowText(m_shownText);
        m_host->MessageBeep();
    } else {
        m_host->SetWindowText(m_amountText);
    }
    m_shownText = m_amountText;
    m_host->MoveCaretToEnd();
}

void CAmountEdit::Type(std::string_view chars) {
    for (const char c : chars) {
        if (m_host == nullptr) return;
        if (c < '0' || c > '9') continue;
        // A caret left inside the digits (by the program) still types at the end.
        if (!m_host->HasSelection()) m_host->MoveCaretToEnd();
        m_host->ReplaceSelection(std::string(1, c));
    }
}

void CAmountEdit::Backspace(int count) {
    for (int i = 0; i < std::max(count, 1) && m_host != nullptr; ++i) {
        if (!m_host->HasSelection()) m_host->MoveCaretToEnd();
        m_host->DeleteBackward();
    }
}

void CAmountEdit::Cut() {
    if (m_host == nullptr || !m_host->HasSelection()) return;
    m_host->CopySelection();
    Backspace();
}

void CAmountEdit::OnClick() {
    if (m_host != nullptr) m_host->MoveCaretToEnd();
}
