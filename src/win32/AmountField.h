#pragma once

// The host of an amount field's logic on an edit control, by window subclassing: each road into
// the edit is handed to the bound CAmountEdit as the act it stands for (window/AmountEdit.h
// holds the rule), so the field behaves as the Qt view's does. Typed characters (WM_CHAR, from
// the keys or sent), pastes (WM_PASTE, Ctrl+V, Shift+Insert, its menu) and EM_REPLACESEL are
// typed; Backspace, Delete (with any modifiers, once per repeat) and WM_CLEAR are Backspace;
// Cut and Ctrl+X are Cut; every other key is swallowed, so arrows, Home, End and Ctrl+A move
// and select nothing; Undo does nothing; a click leaves the caret at the end. WM_SETTEXT is
// the program's own road: it goes in as it is and runs the logic's update handling.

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
    bool HasSelection() const override;
    void ReplaceSelection(const std::string& text) override;
    void DeleteBackward() override;
    void CopySelection() override;
    void ForgetLogic() override { m_logic = nullptr; }

private:
    static LRESULT CALLBACK SubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Type(std::wstring_view text);
    void Paste();
    void ShowMenu(LPARAM at);

    HWND m_edit;
    CAmountEdit* m_logic;        // nullptr once the logic is gone
    bool m_settingText = false;  // inside SetWindowText: the logic's own text
};
