// The progress list on real Qt widgets: reports pushed to the window's endpoint and read from
// a shared block become rows, also while the UI thread waits for a worker, and the newest row
// is scrolled into view.

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "PrivateNamespace.h"
#include "QtConsole.h"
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
    std::unique_ptr<QtConsole> m_console;
    QFont m_font;

    ConsoleWindow& Window() { return m_console->Window(); }
    QTableWidget* List() {
        return qobject_cast<QTableWidget*>(Window().Control(IDC_PROGRESS_LIST));
    }
    bool Push(int i) {
        const std::string report = "{\"PadState\":" + std::to_string(i) +
                                   ",\"Mnemonic\":\"M\",\"DisplayMsg\":\"Row " + std::to_string(i) +
                                   "\"}";
        return platform::ReportEndpoint::Send(Window().WindowHandle(), 1, report);
    }

private slots:
    void init() {
        m_font = QApplication::font();
        m_space = std::make_unique<PrivateNamespace>();
        m_console = std::make_unique<QtConsole>();
        QVERIFY(m_console->Opened());
    }

    void cleanup() {
        m_console.reset();
        m_space.reset();
        QApplication::setFont(m_font);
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
        auto block = platform::OwnedSharedBlock::Create(layout::kGlobalName, layout::kReportText + 256);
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
        IUiThreadPort& ui = Window().UiThread();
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

    // One very long report: the row keeps its text whole, cut in the list and whole in the
    // cell's tooltip; no column grows past the list, and Begin Ticket's emptying of the list
    // gives the columns their first widths again.
    void longReportKeepsTheColumnsWithinTheListUntilTheListIsEmptied() {
        QTableWidget* list = List();
        std::vector<int> opened;
        for (int c = 0; c < list->columnCount(); ++c) opened.push_back(list->columnWidth(c));
        const std::string mnemonic(65400, 'M');
        QVERIFY(platform::ReportEndpoint::Send(
            Window().WindowHandle(), 1, R"({"PadState":"7","Mnemonic":")" + mnemonic + R"("})"));
        QTRY_COMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 2)->text().size(), static_cast<qsizetype>(mnemonic.size()));
        QCOMPARE(list->item(0, 2)->toolTip(), list->item(0, 2)->text());
        for (int c = 0; c < list->columnCount(); ++c) {
            QVERIFY2(list->columnWidth(c) <= list->viewport()->width(),
                     qPrintable(list->horizontalHeaderItem(c)->text()));
        }
        Window().DeleteAllRows(IDC_PROGRESS_LIST);  // as Begin Ticket's composing does
        for (int c = 0; c < list->columnCount(); ++c) QCOMPARE(list->columnWidth(c), opened[c]);
    }

    // Each column is wide enough for its heading and for a typical cell, in the desktop's
    // font as in a larger one: the time, the widest pad state the simulator sends, a report
    // read from the shared block and a pad message.
    void columnsFitTheirHeadingsAndTypicalCells_data() {
        QTest::addColumn<int>("pointSize");  // 0: the default font
        QTest::newRow("default font") << 0;
        QTest::newRow("larger font") << 16;
    }

    void columnsFitTheirHeadingsAndTypicalCells() {
        QFETCH(int, pointSize);
        if (pointSize != 0) {
            m_console.reset();
            QFont larger = m_font;
            larger.setPointSize(pointSize);
            QApplication::setFont(larger);
            m_console = std::make_unique<QtConsole>();
            QVERIFY(m_console->Opened());
        }
        const std::vector<std::string> typical = {"00:59:59", "WaitingForCard",
                                                  "WELCOME(from shared mem)", "Insert card"};
        Window().AppendRow(IDC_PROGRESS_LIST, typical);

        QTableWidget* list = List();
        QCOMPARE(list->font().pointSize(), pointSize != 0 ? pointSize : m_font.pointSize());
        QFont heading = list->horizontalHeader()->font();
        heading.setBold(true);  // as a section of a selected row is drawn
        const int headingMargins =
            2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list);
        const int cellMargins =
            2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) +
            1;  // the grid line
        QCOMPARE(list->columnCount(), static_cast<int>(typical.size()));
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString name = list->horizontalHeaderItem(c)->text();
            const int width = list->columnWidth(c);
            QVERIFY2(QFontMetrics(heading).horizontalAdvance(name) <= width - headingMargins,
                     qPrintable(name));
            QVERIFY2(list->fontMetrics().horizontalAdvance(list->item(0, c)->text()) <=
                         width - cellMargins,
                     qPrintable(list->item(0, c)->text()));
        }
    }
};

QTEST_MAIN(ProgressListGuiTest)
#include "ProgressListGuiTest.moc"
