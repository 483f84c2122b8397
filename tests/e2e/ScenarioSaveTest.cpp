// A manual session saved as a scenario and played back headless: the real main window
// (offscreen) driven as a tester drives it against a real tillgate-sim through the real
// hlvEMVX plug-in: typing, clicking, two sales and a void by record number, a prompt answered, a
// batch close, a request sent again; then "Save as Scenario..." in the Exchange History window
// and its file dialog answered, twice to the same file. tillbridge-run plays the file against
// a fresh simulator with the same request bytes, and against the session's own simulator,
// whose record numbers have moved on, still holding every expectation. The day log of the
// session, turned into a scenario by --from-day-log, plays back byte for byte too.

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "QtConsole.h"
#include "SimProcess.h"
#include "app/ConsoleDlg.h"
#include "bridge/CancelEvent.h"
#include "cardnumber/CardNumber.h"
#include "gui/AmountLineEdit.h"
#include "gui/ConsoleWindow.h"
#include "gui/HistoryModel.h"
#include "gui/HistoryWindow.h"
#include "gui/PromptDialogs.h"
#include "gui/ReceiptDialog.h"
#include "log/TraceLog.h"
#include "platform/ChildProcess.h"
#include "window/ControlIds.h"

namespace fs = std::filesystem;

namespace {

// The requests of a session and of its playback, told apart only by the window that sent them.
std::string SameWindow(const std::string& request) {
    static const std::regex kWindow("<WindowHWND>[0-9]+</WindowHWND>");
    return std::regex_replace(request, kWindow, "<WindowHWND/>");
}

// The n-th request a run recorded (--record), counted from 0.
std::string RequestFile(std::size_t n) {
    return std::string(5 - std::min<std::size_t>(5, std::to_string(n + 1).size()), '0') +
           std::to_string(n + 1) + "-request.xml";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class ScenarioSaveTest : public QObject {
    Q_OBJECT

private:
    ConsoleWindow* m_window = nullptr;
    // Runs on the next modal dialog other than a receipt; receipts are closed with OK.
    std::function<void(QWidget*)> m_onModal;
    QStringList m_unexpected;

    void Click(int id) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(m_window->Control(id)), Qt::LeftButton);
    }
    // Into a field as a tester types over what it holds: click, select all, erase, type; an
    // amount field, where Ctrl+A selects nothing, is emptied digit by digit with Backspace.
    void Type(int id, const QString& text) {
        QWidget* field = m_window->Control(id);
        QTest::mouseClick(field, Qt::LeftButton);
        if (qobject_cast<AmountLineEdit*>(field) != nullptr) {
            for (std::size_t i = 0; i < CAmountEdit::kMaxLength; ++i) {
                QTest::keyClick(field, Qt::Key_Backspace);
            }
        } else {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        QTest::keyClicks(field, text);
    }
    void Sale() {
        Click(IDC_BEGIN_TICKET);
        Click(IDC_CARD_DATA_COLLECTION);
        Click(IDC_AUTHORIZATION);
        QCOMPARE(m_window->GetDlgItemText(IDC_TEXT_RESPONSE), std::string("APPROVED"));
        Click(IDC_END_TICKET);
    }
    // Runs `act` on the next modal dialog once it is up.
    void OnNextModal(std::function<void(QWidget*)> act) { m_onModal = std::move(act); }

    // The file dialog answered as a tester answers it: the path typed, then Enter; when the
    // file is there already, the question whether to replace it answered with Yes.
    void AnswerFileDialog(const QString& path) {
        OnNextModal([this, path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                m_unexpected << modal->metaObject()->className();
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setFocus();
            QTest::keyClicks(name, path);
            if (QFileInfo::exists(path)) {
                OnNextModal([](QWidget* question) {
                    auto* box = qobject_cast<QMessageBox*>(question);
                    QVERIFY(box != nullptr);
                    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                });
            }
            QTest::keyClick(name, Qt::Key_Return);
        });
    }

    // tillbridge-run with these arguments and environment; its exit status and output.
    static int Run(const std::vector<std::string>& args, std::string& output,
                   const std::map<std::string, std::string>& environment = {}) {
        const fs::path out = fs::current_path() / "run-output.txt";
        auto child = platform::ChildProcess::Start(TILLBRIDGE_RUN, args, environment, out.string());
        if (!child) return -1;
        const int status = child->Wait(120000);
        output = ReadFile(out);
        return status;
    }

private slots:
    void initTestCase() { UsePrivateNamespace(); }

    void aSessionSavedFromTheHistoryPlaysBackWithItsRequests() {
        CTraceLog log;
        UseTraceLog(&log);
        SimProcess sim;
        QVERIFY2(sim.Ready(), sim.Output().c_str());
        QtConsole console("scenario_save_e2e/ScenarioSaveTest");
        QVERIFY(console.Opened());
        m_window = &console.Window();
        const fs::path dir = console.Dir().Path();

        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) return;
            if (auto* receipt = qobject_cast<ReceiptDialog*>(modal)) {
                receipt->accept();
            } else if (m_onModal) {
                // Run after this tick, so that a dialog it opens in turn is watched too.
                QTimer::singleShot(0, modal, [act = std::move(m_onModal), modal] { act(modal); });
                m_onModal = nullptr;
            }
        });
        watch.start();

        // Two sales typed and clicked in; the first one's record number typed back into the
        // field, and that sale voided by it.
        Click(IDC_SUPPRESS_DIALOGS);
        Type(IDC_AMOUNT, QStringLiteral("1234"));
        Type(IDC_INVOICE_NO, QStringLiteral("77"));
        Sale();
        const std::string record = m_window->GetDlgItemText(IDC_RECORD_NUMBER);
        QVERIFY(!record.empty());
        Type(IDC_AMOUNT, QStringLiteral("500"));
        Sale();
        const std::string second = m_window->GetDlgItemText(IDC_RECORD_NUMBER);
        QVERIFY(second != record);
        Type(IDC_RECORD_NUMBER, QString::fromStdString(record));
        Click(IDC_VOID_SALE_BY_REC);
        QCOMPARE(m_window->GetDlgItemText(IDC_TEXT_RESPONSE), std::string("VOIDED"));

        // Saved once so far, from the history window Ctrl+H opens.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
        HistoryWindow* history = m_window->History();
        QVERIFY(history != nullptr && QTest::qWaitForWindowExposed(history));
        auto* save = history->findChild<QPushButton*>(QStringLiteral("saveScenarioPushButton"));
        QVERIFY(save != nullptr && save->isEnabled());
        const QString file = QString::fromStdString((dir / "session.yaml").string());
        AnswerFileDialog(file);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(m_unexpected.isEmpty());
        const std::string first = ReadFile(dir / "session.yaml");
        QVERIFY2(first.find("press: \"VoidSaleByRec\"") != std::string::npos, first.c_str());
        QVERIFY2(first.find("BatchClose") == std::string::npos, first.c_str());

        // The Accept Terms prompt answered by typing, a batch close, and Server Version sent
        // again from the history.
        OnNextModal([](QWidget* modal) {
            auto* prompt = qobject_cast<PromptDialog*>(modal);
            QVERIFY(prompt != nullptr);
            QWidget* terms = prompt->Control(IDC_ACCEPT_TERMS_TEXT);
            QTest::mouseClick(terms, Qt::LeftButton);
            QTest::keyClicks(terms, QStringLiteral("I agree to pay"));
            QWidget* timeout = prompt->Control(IDC_ACCEPT_TERMS_TIMEOUT);
            timeout->setFocus();
            QTest::keyClick(timeout, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(timeout, QStringLiteral("45"));
            QTest::mouseClick(prompt->OkButton(), Qt::LeftButton);
        });
        Click(IDC_ACCEPT_TERMS);
        QVERIFY(m_unexpected.isEmpty());
        Click(IDC_BATCH_CLOSE);
        QVERIFY2(m_window->GetDlgItemText(IDC_TEXT_RESPONSE).find("closed") != std::string::npos,
                 m_window->GetDlgItemText(IDC_TEXT_RESPONSE).c_str());
        Click(IDC_SERVER_VERSION);
        QTableView* table = history->Table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(history->Model().index(0, 2)).center());
        QCOMPARE(history->Selected()->command, std::string("ServerVersion"));
        QTest::mouseClick(history->findChild<QPushButton*>(QStringLiteral("sendAgainPushButton")),
                          Qt::LeftButton);

        // Saved again over the first file.
        AnswerFileDialog(file);
        QTest::mouseClick(save, Qt::LeftButton);
        watch.stop();
        QVERIFY(m_unexpected.isEmpty());
        const std::string saved = ReadFile(dir / "session.yaml");
        QVERIFY2(saved.find("BatchClose") != std::string::npos, saved.c_str());
        QVERIFY2(saved.find("\"Terms\": \"I agree to pay\"") != std::string::npos, saved.c_str());
        QVERIFY2(saved.find("  - send: ") != std::string::npos, saved.c_str());
        for (const std::string& number : {record, second}) {
            QVERIFY2(saved.find(number) == std::string::npos, "no literal record number");
        }
        QVERIFY(!cardnumber::Find(saved));

        std::vector<std::string> session;
        const CExchangeHistory& exchanges = console.Dlg().ExchangeHistory();
        for (std::size_t i = 0; i < exchanges.Size(); ++i) {
            session.push_back(exchanges.At(i).request);
        }
        QCOMPARE(session.size(), std::size_t(14));
        QVERIFY(log.Shutdown(std::chrono::seconds(30)));
        UseTraceLog(nullptr);
        fs::path dayLog;
        for (const auto& entry : fs::directory_iterator(dir / "HALVORN_LOGS")) {
            if (entry.path().filename().string().rfind("USA", 0) == 0) dayLog = entry.path();
        }
        QVERIFY(!dayLog.empty());
        fs::copy_file(dayLog, dir / "session-day.log");

        // Played against a fresh simulator: the same requests, but for the window sending them;
        // the evidence pack, which refuses a card number in any file, takes the scenario in.
        std::string output;
        const std::map<std::string, std::string> tmp = {{"TMPDIR", dir.string()}};
        QVERIFY2(Run({"session.yaml", "--record", "fresh", "--evidence", "pack.tar.gz", "--quiet"},
                     output, tmp) == 0,
                 output.c_str());
        const fs::path fresh = dir / "fresh" / "session" / "lane_1";
        for (std::size_t i = 0; i < session.size(); ++i) {
            QVERIFY2(SameWindow(ReadFile(fresh / RequestFile(i))) == SameWindow(session[i]),
                     RequestFile(i).c_str());
        }
        QVERIFY(!fs::exists(fresh / RequestFile(session.size())));

        // Played against the session's own simulator: new record numbers, and the void approved
        // because it sends the first new sale's, not the session's.
        QVERIFY2(Run({"session.yaml", "--control", TILLGATE_CONTROL_PLUGIN, "--record", "same",
                      "--quiet"},
                     output) == 0,
                 output.c_str());
        const std::string voided = ReadFile(dir / "same" / "session" / "lane_1" / RequestFile(8));
        QVERIFY2(voided.find("<RecordNo>" + record + "</RecordNo>") == std::string::npos,
                 voided.c_str());
        QVERIFY2(voided.find("<RecordNo>") != std::string::npos, voided.c_str());

        // The day log as a scenario of exact requests, played against a fresh simulator: byte
        // for byte the session's, but the Begin Ticket names the run's window, not the session's
        // (which is gone).
        QVERIFY2(Run({"--from-day-log", "session-day.log", "--out", "from-log.yaml"}, output) == 0,
                 output.c_str());
        QVERIFY(!cardnumber::Find(ReadFile(dir / "from-log.yaml")));
        QVERIFY2(Run({"from-log.yaml", "--record", "logged", "--quiet"}, output, tmp) == 0,
                 output.c_str());
        const fs::path logged = dir / "logged" / "from-log" / "lane_1";
        for (std::size_t i = 0; i < session.size(); ++i) {
            QVERIFY2(SameWindow(ReadFile(logged / RequestFile(i))) == SameWindow(session[i]),
                     RequestFile(i).c_str());
        }
        QVERIFY(session[0].find("<WindowHWND>") != std::string::npos);
        QVERIFY(ReadFile(logged / RequestFile(0)) != session[0]);
        g_hCancelEvent.reset();
    }
};

QTEST_MAIN(ScenarioSaveTest)
#include "ScenarioSaveTest.moc"
