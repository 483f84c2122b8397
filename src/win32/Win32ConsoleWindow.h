#pragma once

// The main window on Win32: a dialog created from an in-memory template generated from the
// control table (the same table the Qt view and the in-memory window are built from). It
// implements the window port for CConsoleDlg and hands every click, key and close request to it.

#include <atomic>
#include <map>
#include <memory>

#include "win32/ListTips.h"
#include "win32/Win32Api.h"
#include "win32/Win32HistoryWindow.h"
#include "win32/Win32UiThread.h"
#include "window/WindowPort.h"

class CConsoleDlg;
class AmountFieldHost;

class Win32ConsoleWindow : public IWindowPort {
public:
    // Creates the dialog and its controls, not yet shown. Throws std::runtime_error when the
    // system refuses the window.
    Win32ConsoleWindow();
    ~Win32ConsoleWindow() override;
    Win32ConsoleWindow(const Win32ConsoleWindow&) = delete;
    Win32ConsoleWindow& operator=(const Win32ConsoleWindow&) = delete;

    // The logic that receives this window's events; none until attached. Detach (nullptr)
    // before the logic goes: the history window, which shows the logic's history, goes then.
    void Attach(CConsoleDlg* dlg);
    // The "Exchange History" window (the window menu, Ctrl+H): one, modeless, made on first use
    // while the logic is attached.
    void ShowHistory();
    Win32HistoryWindow* History() const { return m_historyWindow.get(); }
    HWND Dialog() const { return m_dialog; }
    // The Please Wait window while one is open (any thread may look).
    HWND PleaseWaitWindow() const { return m_pleaseWait.load(); }
    void SetPleaseWaitWindow(HWND window) { m_pleaseWait.store(window); }
    Win32UiThread& Ui() { return m_ui; }
    bool Ended() const { return m_ended; }
    int Result() const { return m_result; }

    // IWindowPort
    std::string GetDlgItemText(int id) const override;
    void SetDlgItemText(int id, const std::string& text) override;
    bool IsDlgButtonChecked(int id) const override;
    void CheckDlgButton(int id, bool checked) override;
    bool IsDlgItemEnabled(int id) const override;
    void EnableDlgItem(int id, bool enable) override;
    bool IsDlgItemVisible(int id) const override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    int GetItemCount(int id) const override;
    std::string GetItemText(int id, int index) const override;
    void SetupReportList(int id, const std::vector<ListColumn>& columns) override;
    std::vector<ListColumn> GetListColumns(int id) const override;
    void DeleteAllRows(int id) override;
    void AppendRow(int id, const std::vector<std::string>& cells) override;
    int GetRowCount(int id) const override;
    std::string GetRowText(int id, int row, int column) const override;
    void SetFixedPitchFont(int id) override;
    void SubclassAmountEdit(int id, CAmountEdit& edit) override;
    bool Closed() const override { return m_ended && !::IsWindowVisible(m_dialog); }
    void MessageBeep() override;
    void EndDialog(int result) override;
    unsigned long WindowHandle() const override;
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled() const override;
    void ShowDlgItem(int id, bool show) override;
    std::unique_ptr<IPleaseWaitView> CreatePleaseWait(std::function<void()> onCancel) override;
    IUiThreadPort& UiThread() override { return m_ui; }
    void SetListRedraw(int id, bool redraw) override;
    void EnsureRowVisible(int id, int row) override;

protected:
    void OpenMessageBox(const std::string& text) override;
    void OpenAboutBox() override;
    int OpenPrompt(PromptDialogData& data) override;
    void OpenReceipt(const std::string& text) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInit();
    void IndexControls();
    static BOOL CALLBACK IndexChild(HWND child, LPARAM self);
    // The template's control of this id, from the index; any other from the system.
    HWND Item(int id) const {
        const auto found = m_items.find(id);
        return found != m_items.end() ? found->second : ::GetDlgItem(m_dialog, id);
    }

    Win32UiThread m_ui;
    HWND m_dialog = nullptr;
    HACCEL m_accelerators = nullptr;  // Ctrl+H
    std::unique_ptr<Win32HistoryWindow> m_historyWindow;
    CConsoleDlg* m_dlg = nullptr;
    bool m_ended = false;
    int m_result = 0;
    std::atomic<HWND> m_pleaseWait{nullptr};
    // The dialog's own controls by id, the first of each id as GetDlgItem finds it: made once
    // with the window and kept as long as it, so a lookup need not ask the system each time
    // (under Wine every GetDlgItem lists the dialog's children through the server).
    std::map<int, HWND> m_items;
    std::map<int, std::unique_ptr<AmountFieldHost>> m_amountFields;
    // Each report list's columns: the first width and the widest it grows to, in pixels.
    struct ColumnBounds {
        int first;
        int most;
    };
    std::map<int, std::vector<ColumnBounds>> m_listColumns;
    std::map<int, ListTips> m_listTips;
};
