#pragma once

// A money field that takes input the way a cash register does: digits enter from the right,
// the decimal point is placed by the formatting rule, and the field always shows an amount
// with two decimals. This is the toolkit-free logic, the same under every view: what each act
// of the operator does to the text, the selection and the caret. A view binds it to its edit
// control and hands it every road into the field as the act it stands for:
//
//   - a digit, from the main keyboard or the keypad, typed, pasted, dropped or committed by an
//     input method: Type. Every other character (letters, the point, the minus, control
//     characters such as Ctrl+A's or Ctrl+Z's) is swallowed;
//   - Backspace and Delete, with any modifiers, once per repeat: Backspace; Cut: Cut;
//   - Copy copies; a click puts the caret at the end (OnClick); arrows, Home, End, Insert and
//     Ctrl+A move and select nothing; Undo and Redo do nothing;
//   - text the program sets goes in as it is, and the update handling formats it.

#include <string>
#include <string_view>

// What the logic needs of the edit control it is bound to.
class IAmountEditHost {
public:
    virtual ~IAmountEditHost() = default;
    virtual std::string GetWindowText() const = 0;
    // Sets the control's text. The host runs CAmountEdit::OnUpdate again if the text changed,
    // as the control's update notification does; the caret is then at the end.
    virtual void SetWindowText(const std::string& text) = 0;
    virtual void MessageBeep() = 0;
    // Collapses the selection to a caret at the end of the text.
    virtual void MoveCaretToEnd() = 0;
    // The edit's own plain actions, in its own characters; each runs OnUpdate as every change
    // of the text does. ReplaceSelection puts `text` in place of the selection, or at the
    // caret; DeleteBackward removes the selection, or the character before the caret.
    virtual bool HasSelection() const = 0;
    virtual void ReplaceSelection(const std::string& text) = 0;
    virtual void DeleteBackward() = 0;
    // Puts the selected text on the clipboard.
    virtual void CopySelection() = 0;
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

    // Shows the amount in cents as the update handling shows it written in decimal (100
    // shows "1.00"); one too long is refused as that handling refuses it.
    void SetAmount(long cents);
    // What SetAmount(cents) shows in a field that showed nothing: the formatted amount, or
    // nothing for one too long. A view builds its fields showing their starting amounts.
    static std::string ShownAmount(long cents);
    // The text last accepted and shown.
    std::string GetAmountText() const { return m_shownText; }

    // Formatting rule: dots removed, leading zeros removed, a dot put before the last two
    // characters ("0.00" for nothing). Stores the result as the amount text.
    std::string FormatAmount(const std::string& text);

    // Runs whenever the control's text changes, from typing or from code. A text longer than
    // kMaxLength after its leading zeros is refused with a beep and the previous amount stays.
    void OnUpdate();

    // The operator's acts. Type: each digit of `chars` in turn replaces the selection, or goes
    // in at the end when nothing is selected; everything else is swallowed. Backspace, `count`
    // times: the selection goes, or else the last character. Cut: the selection is copied,
    // then goes; without one nothing happens. OnClick: after the control's own handling of a
    // press of the left button, the caret goes to the end.
    void Type(std::string_view chars);
    void Backspace(int count = 1);
    void Cut();
    void OnClick();

private:
    // The formatting rule alone, storing nothing.
    static std::string Formatted(const std::string& text);

    IAmountEditHost* m_host = nullptr;
    std::string m_amountText;
    std::string m_shownText;
};
