#pragma once

// The host of an amount field's logic on an edit control, by window subclassing: every road
// into the edit has the effect of the digits and Backspaces it stands for. Typed characters,
// pasted text and replaced selections put only their digits in, at the end; Backspace, Delete
// and Cut remove one digit or the selection; Undo does nothing. Text set with WM_SETTEXT is
// the program's own road: it goes in as it is and runs the logic's update handling, as every
// change of the text does.

#include "win32/Win32Api.h"
#include "window/AmountEdit.h"

class AmountFieldHost : public IAmountEditHost {
public:
    AmountFieldHost(HWND edit, CAmountEdit& logic);
    ~AmountFieldHost() override;
    AmountFieldHost(const AmountFieldHost&) = delete;
    AmountFieldHost& operator=(const AmountFieldHost&) = delete;

    std::string GetWindowText() const override;
    void SetWindowText(const std::string& text) override;
    void MessageBeep() override;
    void MoveCaretToEnd() override;
    void ForgetLogic() override { m_logic = nullptr; }

private:
    static LRESULT CALLBACK SubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
    void Type(std::wstring_view text);
    void Erase();
    void Paste();
    void Cut();
    void ShowMenu(LPARAM at);

    HWND m_edit;
    CAmountEdit* m_logic;  // nullptr once the logic is gone
};
