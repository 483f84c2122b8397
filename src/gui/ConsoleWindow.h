#pragma once

// The main window on Qt widgets, built from the control table. It implements the window port
// for CConsoleDlg and hands every click, key and close request to it.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include "gui/HistoryWindow.h"
#include "gui/QtUiThread.h"
#include "window/WindowPort.h"

class CConsoleDlg;
class QLabel;

class ConsoleWindow : public QDialog, public IWindowPort {
    Q_OBJECT
public:
    explicit ConsoleWindow(QWidget* parent = nullptr);
    ~ConsoleWindow() override;

    // The logic that receives this window's events; none until attached. Detach (nullptr)
    // before the logic goes: the history window, which shows the logic's history, goes then.
    void Attach(CConsoleDlg* dlg);

    // The "Exchange History" window (Ctrl+H, or the menu): one, modeless, made on first use
    // while the logic is attached.
    void ShowHistory();
    HistoryWindow* History() const { return m_historyWindow; }

    // The widget of a control of the template, or nullptr.
    QWidget* Control(int id) const { return m_controls.value(id, nullptr); }
    QLabel* LabelOf(int id) const { return m_labels.value(id, nullptr); }
    // The scrolled area holding the controls, sized to the template.
    QWidget* Content() const { return m_content; }
    // True once a closing path has ended the window, also before its modal loop ran.
    bool Ended() const { return m_ended; }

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
    bool Closed() const override { return m_ended && isHidden(); }
    void MessageBeep() override;
    void EndDialog(int result) override;
    unsigned long WindowHandle() const override { return m_handle; }
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled() const override { return isEnabled(); }
    void ShowDlgItem(int id, bool show) override;
    std::unique_ptr<IPleaseWaitView> CreatePleaseWait(std::function<void()> onCancel) override;
    IUiThreadPort& UiThread() override { return m_uiThread; }
    void SetListRedraw(int id, bool redraw) override;
    void EnsureRowVisible(int id, int row) override;

public slots:
    void reject() override;

protected:
    void OpenMessageBox(const std::string& text) override;
    void OpenAboutBox() override;
    int OpenPrompt(PromptDialogData& data) override;
    void OpenReceipt(const std::string& text) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void SendCommand(int id);

    CConsoleDlg* m_dlg = nullptr;
    QPointer<HistoryWindow> m_historyWindow;
    QWidget* m_content = nullptr;
    QHash<int, QWidget*> m_controls;
    QHash<int, QLabel*> m_labels;
    unsigned long m_handle;
    QtUiThread m_uiThread;
    bool m_ended = false;
};
