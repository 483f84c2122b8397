#pragma once

// The "Exchange History" window on Qt widgets, the view of CHistoryDlg: every exchange of the
// run in a list, newest first, with a filter; the selected one's request and reply
// pretty-printed side by side, coloured by part and marked line by line against the previous
// exchange of its command. It copies, saves and sends an exchange again, saves the run so far as
// a scenario, and never touches the main window or the day file: Send Again is a command of
// the main window's own.

#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>

#include "history/HistoryDlg.h"

class DialogWidgets;
class HistoryModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class HistoryWindow : public QWidget, private IHistoryView {
    Q_OBJECT
public:
    // Attaches itself to `logic`, which must outlive the window. `parent` owns the window.
    HistoryWindow(CHistoryDlg& logic, QWidget* parent);
    ~HistoryWindow() override;

    // Asks where to save an exchange; an empty answer saves nothing. A folder dialog unless set.
    using FolderChooser = std::function<QString(QWidget* parent)>;
    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    HistoryModel& Model() const { return *m_model; }
    QTableView* Table() const { return m_table; }
    QPlainTextEdit* RequestView() const { return m_request; }
    QPlainTextEdit* ReplyView() const { return m_reply; }
    // The selected exchange, or nullptr.
    const HistoryEntry* Selected() const { return m_logic.Selected(); }
    // Selects a row as the operator's click does.
    void SelectRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // IHistoryView
    void ResetRows() override;
    void InsertTopRow() override;
    void ShowSelectedRow(std::size_t row) override;
    void ShowPanes(const HistoryPane& request, const HistoryPane& reply) override;
    void EnableButtons(bool selection, bool sendAgain) override;
    void ShowCount(const std::string& text) override;
    void EnableSaveScenario(bool enabled) override;
    void Beep() override;

    void ApplyFilter();
    void CopyBytes(ExchangeSide side);
    void SaveSelected();
    // Asks for the scenario file in a file dialog and writes the run so far to it.
    void SaveScenario();

    CHistoryDlg& m_logic;
    std::unique_ptr<DialogWidgets> m_widgets;  // the window's table
    HistoryModel* m_model = nullptr;
    QLineEdit* m_filter = nullptr;
    QCheckBox* m_inBytes = nullptr;
    QLabel* m_count = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_requestHeading = nullptr;
    QLabel* m_replyHeading = nullptr;
    QPlainTextEdit* m_request = nullptr;
    QPlainTextEdit* m_reply = nullptr;
    QPushButton* m_copyRequest = nullptr;
    QPushButton* m_copyReply = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_sendAgain = nullptr;
    QPushButton* m_saveScenario = nullptr;
    FolderChooser m_chooseFolder;
    bool m_showingRow = false;  // the selection is the logic's, not the operator's
};
