#pragma once

// The main window "EMV Tillbridge Client": its opening sequence, settings.dat, the closing
// paths, the About item and the dispatch of button clicks. It reads and writes its controls
// only through the window port, so it runs the same on Qt widgets and in tests.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "history/ExchangeHistory.h"
#include "history/HistoryDlg.h"
#include "status/CopyData.h"
#include "status/StatusMonitor.h"
#include "window/AmountEdit.h"
#include "window/WindowPort.h"

struct CommandSpec;
class CPleaseWaitDlg;
class CReportReceiver;

class CConsoleDlg {
public:
    explicit CConsoleDlg(IWindowPort& window);
    ~CConsoleDlg();
    CConsoleDlg(const CConsoleDlg&) = delete;
    CConsoleDlg& operator=(const CConsoleDlg&) = delete;

    // Binds the amount fields of the control table to their controls.
    void DoDataExchange();
    // Sets up fields and lists, loads settings.dat, puts in the per-run defaults and creates
    // the log directory. True when the status monitor started.
    bool OnInitDialog();

    // Enter: saves and stays open. Exit or Escape: saves and closes. Close box: saves, then
    // runs the cancel command, which saves again and closes.
    void OnOK();
    void OnCancel();
    void OnClose();
    void OnSysCommand(unsigned commandId, long param);
    // A click on a button or check box of the window.
    void OnCommand(int id);

    void SaveSettings();

    // Request composition: the complete TStream text for a directive or a tran code, read
    // from the window at the moment of the call (compose/). A directive is composed as its
    // button's row says, with the window change the row makes first (app/CommandRunner).
    std::string ComposeDirectiveRequest(const std::string& code, const std::string& section,
                                        const std::string& extraElements);
    std::string ComposeTransactionRequest(const std::string& code, const std::string& section,
                                          const std::string& extraElements);

    // A request button's press: its Record Number check or prompt, then the command sequence.
    void OnRequestButton(const CommandSpec& command);
    // The command sequence every request button runs (app/CommandRunner); `answer` holds the
    // texts its prompt confirmed, by control ID, for the history.
    void RunCommand(const CommandSpec& command, const std::string& extraElements,
                    std::map<int, std::string> answer = {});
    // The same sequence for a request sent before, exactly as it stands, under a new trace
    // number; `label` is the Please Wait window's. False, and nothing done, unless a command
    // may start (CanStartCommand).
    bool ResendRequest(const std::string& request, const std::string& label);
    // A request or reply in a message box, unless "Suppress Integration Dialogs" is checked.
    void ShowIntegrationText(const std::string& text);
    // The request through the payment control on a worker thread (bridge/).
    std::string RunControl(const std::string& request, CPleaseWaitDlg* pleaseWait);
    // Told of every request and its reply, with the trace number it was logged under, as
    // RunControl returns; for headless runs.
    using ExchangeObserver = std::function<void(
        std::int32_t traceNumber, const std::string& request, const std::string& reply)>;
    void SetExchangeObserver(ExchangeObserver observer) {
        m_exchangeObserver = std::move(observer);
    }
    // The run's exchanges, each recorded as RunControl returns with its trace number, the time
    // of the press and the call's duration, and the history window's logic over them, which a
    // view attaches its window to.
    const CExchangeHistory& ExchangeHistory() const { return m_history; }
    CHistoryDlg& HistoryDlg() { return m_historyDlg; }
    // Whether the history keeps what is recorded from now on (it does unless told otherwise: a
    // load run measures the console's own memory).
    void KeepExchangeHistory(bool keep) { m_keepHistory = keep; }
    // Whether a command may start now: none runs, no modal step is open and the window is not
    // closed. Send Again asks it; the main window's own buttons take no click otherwise.
    bool CanStartCommand() const;
    // 'S' sets, 'R' resets the checkout server's cancel event; the outcome goes to 1217.
    void CancelEvent(char action);
    // Reads a reply back into the window and shows its receipt, if any (reply/). False when
    // the reply does not parse; the window is then unchanged.
    bool InterpretReply(const std::string& reply);
    // The receipt's copies to the alternate log file, then the modal Receipt window.
    void ShowReceipt(const std::string& receiptText);
    // BatchClose (1044): BatchSummary, then BatchClose with the first reply's totals, in one
    // Please Wait window and under one trace number.
    void OnBatchcloseButton();

    // Status reports (status/). Binds the report endpoint named after the window and starts
    // the status monitor; false when the monitor did not start (the pushed road still works).
    bool StartStatusChannels();
    // Both report roads end here: dwData 1 or 3 adds a row to the progress list. Returns 0
    // like the default handling, which is all another dwData, no data or zero length gets.
    bool OnCopyData(unsigned long senderWindow, const CopyData* data);
    // The second "Line Item Display" button: the line-item text to the server through the
    // shared block, waiting at most 500 ms for the previous one to be taken.
    void OnLineItemDisplayShm();

    // The amount logic bound to an amount field, or nullptr for another ID.
    CAmountEdit* AmountField(int id);
    IWindowPort& Window() { return m_window; }

private:
    void LoadSettings();

    // One command from its press to its end: the Please Wait window (without it, the main
    // window disabled by hand) and the press the history records; one command at a time.
    class CommandScope;
    // The row's window change, then its composer with `section`.
    std::string Compose(const CommandSpec& command, const std::string& section,
                        const std::string& extraElements);
    // Advances g_traceCounter for a command's requests and returns it as "%08d".
    static std::string NextTraceNumber();
    // Logs the request under `number`, shows it, runs it through the control, then logs,
    // interprets and shows the reply, which it returns.
    std::string SendRequest(const std::string& request, const std::string& number,
                            CPleaseWaitDlg& pleaseWait);

    // Tells the history window whether a command may start, as a command or a modal step
    // begins or ends.
    void CommandStateChanged();
    // A press of `button` begins or ends: the history keeps the window's values at each, for
    // a scenario saved from it.
    void BeginPress(int button, std::map<int, std::string> answer = {});
    void EndPress();

    ExchangeObserver m_exchangeObserver;
    CommandScope* m_command = nullptr;  // the command running, if any

    IWindowPort& m_window;
    CExchangeHistory m_history;
    CHistoryDlg m_historyDlg;
    bool m_keepHistory = true;
    CStatusMonitor m_statusMonitor;
    std::unique_ptr<CReportReceiver> m_reportReceiver;
    // The amount logic of every amount field of the control table, by control ID.
    std::map<int, CAmountEdit> m_amountFields;
};

// settings.dat lives in the working directory; the log directory is the trace log's.
inline constexpr const char* kSettingsFile = "settings.dat";
inline constexpr const char* kLogDirectoryFailed =
    "Unable to create Log Directory - logging disabled!";
