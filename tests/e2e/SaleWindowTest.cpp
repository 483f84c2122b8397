// A sale as a tester sees it: the real main window (offscreen), the real hlvEMVX plug-in and a
// real tillgate-sim at human speed on a private name space. The pad's status rows arrive while
// the Please Wait window is up, the reply lands in the window and the receipt opens. The pictures
// it takes of the three are the ones the README shows.

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "QtConsole.h"
#include "SimProcess.h"
#include "bridge/CancelEvent.h"
#include "cardnumber/CardNumber.h"
#include "gui/ConsoleWindow.h"
#include "gui/PleaseWaitWindow.h"
#include "gui/ReceiptDialog.h"
#include "log/TraceLog.h"
#include "window/ControlIds.h"

namespace {

template <typename Window>
Window* FindTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(w); found && found->isVisible()) return found;
    }
    return nullptr;
}

}  // namespace

class SaleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UsePrivateNamespace(); }

    void saleShowsPadStatusReplyAndReceipt() {
        CTraceLog log;
        UseTraceLog(&log);
        SimProcess sim({"--speed", "human"});
        QVERIFY2(sim.Ready(), sim.Output().c_str());

        QtConsole console("sale_window_e2e/SaleWindowTest.saleShowsPadStatusReplyAndReceipt");
        QVERIFY(console.Opened());
        ConsoleWindow& window = console.Window();
        window.CheckDlgButton(IDC_SUPPRESS_DIALOGS, true);  // only the receipt is modal
        window.SetDlgItemText(IDC_TEST_CASE_INFO, "SaleTour");
        window.SetDlgItemText(IDC_AMOUNT, "12.34");
        auto press = [&window](int id) {
            QTest::mouseClick(qobject_cast<QPushButton*>(window.Control(id)), Qt::LeftButton);
        };
        press(IDC_BEGIN_TICKET);
        QCOMPARE(window.GetDlgItemText(IDC_TEXT_RESPONSE), std::string("Ticket started"));

        // While the sale runs: the Please Wait window once the pad has reported twice, then
        // the receipt when it opens, which is closed like the operator's OK.
        int rowsWhileWaiting = 0;
        bool pleaseWaitTaken = false;
        QString receiptText;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            if (auto* receipt = FindTopLevel<ReceiptDialog>()) {
                if (receiptText.isEmpty()) {
                    receiptText = receipt->Edit()->toPlainText();
                    receipt->grab().save(ArtifactPath(QStringLiteral("sale-receipt.png")));
                    receipt->accept();
                }
                return;
            }
            PleaseWaitWindow* wait = FindTopLevel<PleaseWaitWindow>();
            if (wait == nullptr) return;
            rowsWhileWaiting = window.GetRowCount(IDC_PROGRESS_LIST);
            if (!pleaseWaitTaken && rowsWhileWaiting >= 2) {
                pleaseWaitTaken =
                    wait->grab().save(ArtifactPath(QStringLiteral("sale-please-wait.png")));
            }
        });
        watch.start();
        press(IDC_AUTHORIZATION);
        watch.stop();

        QCOMPARE(window.GetDlgItemText(IDC_TEXT_RESPONSE), std::string("APPROVED"));
        QCOMPARE(window.GetDlgItemText(IDC_AMOUNT), std::string("12.34"));
        QVERIFY(!window.GetDlgItemText(IDC_AUTH_CODE).empty());
        QVERIFY2(rowsWhileWaiting >= 2, "the pad's status rows show while the request waits");
        QVERIFY(pleaseWaitTaken);
        QVERIFY2(receiptText.contains(QStringLiteral("$12.34")), qPrintable(receiptText));
        QVERIFY(!cardnumber::Find(receiptText.toStdString()));
        QVERIFY(window.Content()->grab().save(ArtifactPath(QStringLiteral("sale-main-window.png"))));

        press(IDC_END_TICKET);
        QCOMPARE(window.GetDlgItemText(IDC_TEXT_RESPONSE), std::string("Ticket ended"));
        QVERIFY(log.Shutdown(std::chrono::seconds(30)));
        UseTraceLog(nullptr);
        g_hCancelEvent.reset();
        QVERIFY(!cardnumber::Find(console.Dir().Read("HALVORN_LOGS/SaleTour.log")));
    }
};

QTEST_MAIN(SaleWindowTest)
#include "SaleWindowTest.moc"
