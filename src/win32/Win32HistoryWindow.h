#pragma once

// The "Exchange History" window on Win32, a view of CHistoryDlg built from the window's table
// (window/DialogTables.h), as the Qt view is: every exchange of the run in a report-view list,
// newest first, with a filter and the count; the selected one's request and reply
// pretty-printed side by side, coloured by part and marked line by line against the previous
// exchange of its command under their headings (XmlPane); Copy Request, Copy Reply, Save...,
// Send Again (a command of the main window's own) and Save as Scenario.... Modeless, owned by
// the main window, resizable; closing it only hides it.

#include <cstddef>
#include <functional>
#include <string>

#include "history/HistoryDlg.h"
#include "win32/ListTips.h"
#include "win32/Win32Api.h"
#include "win32/XmlPane.h"
#include "window/DialogTables.h"

class Win32UiThread;

class Win32HistoryWindow : private IHistoryView {
public:
    // Attaches itself to `logic`, which must outlive the window.
    Win32HistoryWindow(CHistoryDlg& logic, HWND owner, Win32UiThread& ui);
    ~Win32HistoryWindow() override;
    Win32HistoryWindow(const Win32HistoryWindow&) = delete;
    Win32HistoryWindow& operator=(const Win32HistoryWindow&) = delete;

    HWND Window() const { return m_window; }
    void Show();
    // Selects a row as the operator's click does.
    void SelectRow(int row);

    // Ask where to save an exchange (a folder) and the run as a scenario (a file); an empty
    // answer saves nothing. The system's dialogs unless set.
    using Chooser = std::function<std::wstring(HWND owner)>;
    void SetFolderChooser(Chooser chooser) { m_chooseFolder = std::move(chooser); }
    void SetScenarioFileChooser(Chooser chooser) { m_chooseScenarioFile = std::move(chooser); }

private:
    // IHistoryView
    void ResetRows() override { Refill(); }
    void InsertTopRow() override { Refill(); }
    void ShowSelectedRow(std::size_t row) override;
    void ShowPanes(const HistoryPane& request, const HistoryPane& reply) override;
    void EnableButtons(bool selection, bool sendAgain) override;
    void ShowCount(const std::string& text) override;
    void EnableSaveScenario(bool enabled) override;
    void Beep() override { ::MessageBeep(0xFFFFFFFF); }

    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Refill();
    // The selected row, or -1.
    int SelectedRow() const;
    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }
    void CopyBytes(ExchangeSide side);
    void SaveSelected();
    void SaveScenario();
    // A save that failed, said in a box over this window.
    void WarnOfFailedSave(const std::string& error);
    // Places every control for the client area's size, each by its growth.
    void Relayout();

    CHistoryDlg& m_logic;
    Win32UiThread& m_ui;
    HWND m_window = nullptr;
    bool m_showing = false;   // the list's changes are the logic's, no choice of the operator
    SIZE m_templateClient{};  // the client area the template gives, in pixels
    ListTips m_tips;
    XmlPane m_requestPane;
    XmlPane m_replyPane;
    Chooser m_chooseFolder;
    Chooser m_chooseScenarioFile;
};
