// The progress list on real Qt widgets: reports pushed to the window's endpoint and read from
// a shared block become rows, also while the UI thread waits for a worker, and the newest row
// is scrolled into view.

#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "PrivateNamespace.h"
#include "TempDir.h"
#include "app/ConsoleDlg.h"
#include "gui/ConsoleWindow.h"
#include "platform/Event.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "window/ControlIds.h"

namespace layout = platform::status_block;

class ProgressListGuiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PrivateNamespace> m_space;
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ConsoleWindow> m_window;
    std::unique_ptr<CConsoleDlg> m_dlg;

    QTableWidget* List() {
        return qobject_cast<QTableWidget*>(m_window->Control(IDC_PROGRESS_LIST));
    }
    bool Push(int i) {
        const std::string report = "{\"PadState\":" + std::to_string(i) +
                                   ",\"Mnemonic\":\"M\",\"DisplayMsg\":\"Row " + std::to_string(i) +
                                   "\"}";
        return platform::ReportEndpoint::Send(m_window->WindowHandle(), 1, report);
    }

private slots:
    void init() {
        m_space = std::make_unique<PrivateNamespace>();
        m_dir = std::make_unique<TempDir>();
        m_window = std::make_unique<ConsoleWindow>();
        m_dlg = std::make_unique<CConsoleDlg>(*m_window);
        m_window->Attach(m_dlg.get());
        QVERIFY(m_dlg->OnInitDialog());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_window->Attach(nullptr);
        m_dlg.reset();
        m_window.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        m_dir.reset();
        m_space.reset();
    }

    void pushedReportsAreListedAndTheNewestIsInView() {
        constexpr int kReports = 60;
        // From another thread: the endpoint's queue is short, so a sender waits for the window.
        std::atomic<bool> sent{true};
        std::thread server([&] {
            for (int i = 0; i < kReports; ++i) sent = sent && Push(i);
        });
        QTRY_COMPARE(List()->rowCount(), kReports);
        server.join();
        QVERIFY(sent);
        QCOMPARE(List()->item(kReports - 1, 1)->text(), QStringLiteral("59"));
        QCOMPARE(List()->item(kReports - 1, 2)->text(), QStringLiteral("M"));
        QCOMPARE(List()->item(kReports - 1, 3)->text(), QStringLiteral("Row 59"));
        QVERIFY(List()->updatesEnabled());
        QVERIFY(List()->verticalScrollBar()->value() > 0);
        const QRect last = List()->visualItemRect(List()->item(kReports - 1, 0));
        QVERIFY(List()->viewport()->rect().contains(last));
    }

    void blockReportsCarryTheSuffix() {
        auto block = platform::SharedBlock::Create(layout::kGlobalName, layout::kReportText + 256);
        QVERIFY(block != nullptr);
        const char report[] = R"({"PadState":"2","Mnemonic":"PinEntry","DisplayMsg":"Enter PIN"})";
        std::memcpy(block->data() + layout::kReportText, report, sizeof report);
        block->Flag(layout::kReportFlag).store(1);
        QTRY_COMPARE(List()->rowCount(), 1);
        QCOMPARE(List()->item(0, 2)->text(), QStringLiteral("PinEntry(from shared mem)"));
        QTRY_COMPARE(block->Flag(layout::kReportFlag).load(), 0);
        block->Unlink();
    }

    void reportsAreListedWhileTheWindowWaitsForAWorker() {
        constexpr int kReports = 5;
        platform::Event workerDone;
        std::atomic<bool> sent{true};
        IUiThreadPort& ui = m_window->UiThread();
        // The worker pushes its reports, then ends once the window has listed all of them.
        std::thread worker([&] {
            for (int i = 0; i < kReports; ++i) sent = sent && Push(i);
            std::atomic<int> rows{0};
            for (int tries = 0; tries < 2000 && rows < kReports; ++tries) {
                ui.SendToUiThread([&] { rows = List()->rowCount(); }, 5000);
            }
            workerDone.Set();
        });
        const platform::WaitHandle handles[] = {workerDone.Handle()};
        QCOMPARE(ui.WaitWithMessagePump(handles), 0);
        worker.join();
        QVERIFY(sent);
        QCOMPARE(List()->rowCount(), kReports);
    }
};

QTEST_MAIN(ProgressListGuiTest)
#include "ProgressListGuiTest.moc"
