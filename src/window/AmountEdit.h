#pragma once

// A money field that takes input the way a cash register does: digits enter from the right,
// the decimal point is placed by the formatting rule, and the field always shows an amount
// with two decimals. This is the Qt-free logic; a view binds it to its edit control.

#include <string>

// What the logic needs of the edit control it is bound to.
class IAmountEditHost {
public:
    virtual ~IAmountEditHost() = default;
    virtual std::string GetWindowText() const = 0;
    // Sets the control's text. The host runs CAmountEdit::OnUpdate again if the text changed,
    // as the control's update notification does.
    virtual void SetWindowText(const std::string& text) = 0;
    virtual void MessageBeep() = 0;
    virtual void MoveCaretToEnd() = 0;
    // The bound logic is being destroyed: the host never calls it again.
    virtual void ForgetLogic() = 0;
};

class CAmountEdit {
public:
    static constexpr std::size_t kMaxLength = 9;

    CAmountEdit() = default;
    // Its host forgets it, so a control that outlives the logic never reaches it; a host that
    // goes first attaches nullptr.
    ~CAmountEdit();
    CAmountEdit(const CAmountEdit&) = delete;
    CAmountEdit& operator=(const CAmountEdit&) = delete;

    void Attach(IAmountEditHost* host) { m_host = host; }
    IAmountEditHost* Host() const { return m_host; }

    // Sets the window text to the amount in cents written in decimal; the update handling
    // turns it into the shown amount (100 shows "1.00").
    void SetAmount(long cents);
    // The text last accepted and shown.
    std::string GetAmountText() const { return m_shownText; }

    // Formatting rule: dots removed, leading zeros removed, a dot put before the last two
    // characters ("0.00" for nothing). Stores the result as the amount text.
    std::string FormatAmount(const std::string& text);

    // Runs whenever the control's text changes, from typing or from code. A text longer than
    // kMaxLength after its leading zeros is refused with a beep and the previous amount stays.
    void OnUpdate();

private:
    IAmountEditHost* m_host = nullptr;
    std::string m_amountText;
    std::string m_shownText;
};
