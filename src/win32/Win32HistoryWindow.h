#pragma once

// The "Exchange History" window on Win32: every exchange of the run in a report-view list,
// newest first, with a filter; the selected one's request and reply pretty-printed side by
// side; Send Again, a command of the main window's own. Modeless, owned by the main window;
// closing it only hides it.

#include <functional>
#include <string>
#include <string_view>

#include "history/ExchangeHistory.h"
#include "win32/Win32Api.h"

class Win32UiThread;

// The item of the main window's menu that opens the window.
inline constexpr std::string_view kHistoryMenuItem = "Exchange &History...";
// The window menu's command for it (a multiple of 16, as system commands are).
inline constexpr unsigned IDM_HISTORY = 0x0020;

class Win32HistoryWindow {
public:
    // Private control IDs of the window.
    static constexpr int kFilter = 100;
    static constexpr int kInBytes = 101;
    static constexpr int kList = 102;
    static constexpr int kRequest = 103;
    static constexpr int kReply = 104;
    static constexpr int kSendAgain = 105;

    // Shows `history`, which must outlive the window.
    Win32HistoryWindow(CExchangeHistory& history, HWND owner, Win32UiThread& ui);
    ~Win32HistoryWindow();
    Win32HistoryWindow(const Win32HistoryWindow&) = delete;
    Win32HistoryWindow& operator=(const Win32HistoryWindow&) = delete;

    HWND Window() const { return m_window; }
    void Show();

    // Sends a request again as a new command; false when that cannot start now.
    using Resend = std::function<bool(const std::string& request, const std::string& label)>;
    void SetResend(Resend resend) { m_resend = std::move(resend); }
    // While a command runs no other can start: Send Again is greyed.
    void SetCommandRunning(bool running);

private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Refill();
    void ShowSelected();
    void SendSelectedAgain();
    void UpdateButtons();
    // The selected row, or -1.
    int SelectedRow() const;
    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }

    CExchangeHistory& m_history;
    CHistoryView m_view;
    Win32UiThread& m_ui;
    HWND m_window = nullptr;
    Resend m_resend;
    bool m_commandRunning = false;
    // The exchange the operator selected: it stays selected while a filter hides it a while.
    std::size_t m_selected = kNoEntry;
    bool m_refilling = false;  // the list's own changes are no choice of the operator
};
