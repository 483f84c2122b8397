#pragma once

// The "Exchange History" window: every exchange of the run in a list, newest first, with a
// filter; the selected one's request and reply pretty-printed side by side, coloured by part
// and marked line by line against the previous exchange of the same command. It copies,
// saves and sends an exchange again, and never touches the main window or the day file:
// Send Again is a command of the main window's own.

#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "history/ExchangeHistory.h"

class HistoryModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// The item of the main window's menu that opens the window.
inline constexpr std::string_view kHistoryMenuItem = "Exchange &History...";

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `history`, which must outlive the window. `parent` owns the window.
    HistoryWindow(CExchangeHistory& history, QWidget* parent);
    ~HistoryWindow() override;

    // Sends a request again as a new command; false when that cannot start now.
    using Resend = std::function<bool(const std::string& request, const std::string& label)>;
    void SetResend(Resend resend) { m_resend = std::move(resend); }
    // Asks where to save an exchange; an empty answer saves nothing. A folder dialog unless set.
    using FolderChooser = std::function<QString(QWidget* parent)>;
    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // While a command runs no other can start: Send Again is greyed.
    void SetCommandRunning(bool running);

    HistoryModel& Model() const { return *m_model; }
    QTableView* Table() const { return m_table; }
    QPlainTextEdit* RequestView() const { return m_request; }
    QPlainTextEdit* ReplyView() const { return m_reply; }
    // The selected exchange, or nullptr.
    const HistoryEntry* Selected() const;
    void SelectRow(int row);

private:
    void ApplyFilter();
    void ShowSelected();
    void UpdateButtons();
    void CopyBytes(bool reply);
    void SaveSelected();
    void SendSelectedAgain();

    CExchangeHistory& m_history;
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
    Resend m_resend;
    FolderChooser m_chooseFolder;
    bool m_commandRunning = false;
    std::size_t m_shown = kNoEntry;  // the history index of the exchange on show
};
