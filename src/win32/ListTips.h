#pragma once

// The whole text of the cell under the mouse as a tooltip of a report-view list, so a text the
// list cuts with an ellipsis can still be read. The tooltip's requests for its text come to the
// list's parent window as WM_NOTIFY (TTN_GETDISPINFOW, from the list's handle), which hands
// them to OnNotify.

#include <string>

#include "win32/Win32Api.h"

// The text of a report-view list's cell, whole (up to a million characters).
std::wstring ListCellText(HWND list, int row, int column);

class ListTips {
public:
    ListTips() = default;
    ~ListTips();
    ListTips(const ListTips&) = delete;
    ListTips& operator=(const ListTips&) = delete;

    // Gives `list` its tooltip, once, made when the mouse first moves over it; the tooltip goes
    // with this object.
    void Attach(HWND list);
    // True when `notify` was the tooltip's request; its text is then the hovered cell's.
    bool OnNotify(const NMHDR* notify);

private:
    void MakeTip();
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);

    HWND m_list = nullptr;
    HWND m_tip = nullptr;
    POINT m_mouse{-1, -1};  // in the list's client coordinates
    int m_row = -1;
    int m_column = -1;
    std::wstring m_text;  // what the tooltip shows, kept while it shows it
};
