#pragma once

// The "Exchange History" window on Win32, a view of CHistoryDlg: every exchange of the run in a
// report-view list, newest first, with a filter; the selected one's request and reply
// pretty-printed side by side; Send Again, a command of the main window's own. Modeless, owned
// by the main window; closing it only hides it.

#include <cstddef>
#include <string>
#include <string_view>

#include "history/HistoryDlg.h"
#include "win32/Win32Api.h"

class Win32UiThread;

// The item of the main window's menu that opens the window.
inline constexpr std::string_view kHistoryMenuItem = "Exchange &History...";
// The window menu's command for it (a multiple of 16, as system commands are).
inline constexpr unsigned IDM_HISTORY = 0x0020;

class Win32HistoryWindow : private IHistoryView {
public:
    // Private control IDs of the window.
    static constexpr int kFilter = 100;
    static constexpr int kInBytes = 101;
    static constexpr int kList = 102;
    static constexpr int kRequest = 103;
    static constexpr int kReply = 104;
    static constexpr int kSendAgain = 105;

    // Attaches itself to `logic`, which must outlive the window.
    Win32HistoryWindow(CHistoryDlg& logic, HWND owner, Win32UiThread& ui);
    ~Win32HistoryWindow() override;
    Win32HistoryWindow(const Win32HistoryWindow&) = delete;
    Win32HistoryWindow& operator=(const Win32HistoryWindow&) = delete;

    HWND Window() const { return m_window; }
    void Show();

private:
    // IHistoryView
    void ResetRows() override { Refill(); }
    void InsertTopRow() override { Refill(); }
    void ShowSelectedRow(std::size_t row) override;
    void ShowPanes(const HistoryPane& request, const HistoryPane& reply) override;
    void EnableButtons(bool selection, bool sendAgain) override;
    void ShowCount(const std::string&) override {}  // the window has no count yet
    void Beep() override { ::MessageBeep(0xFFFFFFFF); }

    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Refill();
    // The selected row, or -1.
    int SelectedRow() const;
    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }

    CHistoryDlg& m_logic;
    Win32UiThread& m_ui;
    HWND m_window = nullptr;
    bool m_showing = false;  // the list's changes are the logic's, no choice of the operator
};
