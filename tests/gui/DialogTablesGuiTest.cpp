// Every secondary window of the Qt view is built from its table: one widget per row, in the
// row's order, with the row's text, at the row's rectangle in dialog units of the window's
// font (moved by its growth in a window larger than its template), enabled and shown as the
// row says.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "QtConsole.h"
#include "app/ConsoleDlg.h"
#include "gui/AboutDialog.h"
#include "gui/ConsoleWindow.h"
#include "gui/DialogUnits.h"
#include "gui/HistoryWindow.h"
#include "gui/PleaseWaitWindow.h"
#include "gui/PromptDialogs.h"
#include "gui/ReceiptDialog.h"
#include "gui/WidgetText.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"
#include "window/DialogTables.h"

namespace {

// One case of the test. `table` is a function, called when the case runs, and `make` is handed the
// console because the Please Wait and Exchange History windows are built from objects it owns; the
// other four ignore it.
struct Window {
    const char* name;
    const DialogSpec& (*table)();
    std::function<std::unique_ptr<QWidget>(QtConsole&)> make;
};

const Window kWindows[] = {
    {"About box", AboutBoxTable, [](QtConsole&) { return std::make_unique<AboutDialog>(); }},
    {"Please Wait", PleaseWaitTable,
     [](QtConsole& c) { return std::make_unique<PleaseWaitWindow>(&c.Window(), [] {}); }},
    {"Receipt", ReceiptTable, [](QtConsole&) { return std::make_unique<ReceiptDialog>(); }},
    {"Answer Setup", AnswerSetupTable,
     [](QtConsole&) { return std::make_unique<AnswerSetupDialog>(); }},
    {"Accept Terms", AcceptTermsTable,
     [](QtConsole&) { return std::make_unique<AcceptTermsDialog>(); }},
    {"Exchange History", HistoryTable,
     [](QtConsole& c) {
         return std::make_unique<HistoryWindow>(c.Dlg().HistoryDlg(), nullptr);
     }},
};

}  // namespace

class DialogTablesGuiTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowIsBuiltFromItsTable_data() {
        // The column carries an index into kWindows, not the entry itself: an int needs no
        // metatype declaration, and the test looks the entry up again.
        QTest::addColumn<int>("window");
        for (std::size_t i = 0; i < std::size(kWindows); ++i) {
            QTest::newRow(kWindows[i].name) << static_cast<int>(i);
        }
    }

    void everyWindowIsBuiltFromItsTable() {
        QFETCH(int, window);
        QtConsole console;
        QVERIFY(console.Opened());
        const DialogSpec& spec = kWindows[window].table();
        // Declared after the console, so a failed check that returns early still destroys this
        // window before the main window it may refer to.
        std::unique_ptr<QWidget> shown = kWindows[window].make(console);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QCOMPARE(shown->windowTitle(), FromUtf8(spec.caption));
        const DialogBaseUnits units = BaseUnitsFor(shown->font());
        const QSize templateSize(DluToPixelsX(units, spec.widthDlu),
                                 DluToPixelsY(units, spec.heightDlu));
        if (spec.frame == DialogFrame::Resizable) {
            QVERIFY(shown->width() >= templateSize.width());
            QVERIFY(shown->height() >= templateSize.height());
        } else {
            QCOMPARE(shown->size(), templateSize);
        }
        // Zero for a window of fixed size, whose size was just compared, so growth moves rows only
        // in a resizable one.
        const QSize extra = shown->size() - templateSize;

        std::vector<QWidget*> widgets;
        for (QObject* child : shown->children()) {
            // children() also returns layouts, actions and owned windows, which have no row. What
            // is left stands in order of creation, and that is how widget and row are paired.
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
                widgets.push_back(widget);
            }
        }
        std::size_t next = 0;
        for (const DialogControl& row : spec.controls) {
            // Such a row takes no widget, so `next` stays put and from here on lags behind the
            // row's own index.
            if (row.kind == DialogKind::UpDown) continue;  // the arrows of the edit before it
            const QString what = FromUtf8(row.name) + QString::number(row.id);
            QVERIFY2(next < widgets.size(), qPrintable(what));
            QWidget* widget = widgets[next++];
            // Rows with IDC_STATIC are matched by position alone.
            if (row.id != IDC_STATIC) QCOMPARE(widget->property("controlId").toInt(), row.id);
            const DialogRect at = Grown(
                {DluToPixelsX(units, row.rect.x), DluToPixelsY(units, row.rect.y),
                 DluToPixelsX(units, row.rect.width), DluToPixelsY(units, row.rect.height)},
                row.growth, extra.width(), extra.height());
            QCOMPARE(widget->pos(), QPoint(at.x, at.y));
            if (row.kind == DialogKind::Label) {  // a label may be larger than its text's room
                QVERIFY2(widget->width() >= at.width && widget->height() >= at.height,
                         qPrintable(what));
            } else {
                QCOMPARE(widget->size(), QSize(at.width, at.height));
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                QCOMPARE(button->text(), FromUtf8(row.text));
            } else if (auto* label = qobject_cast<QLabel*>(widget); label && !row.text.empty()) {
                QCOMPARE(label->text(), FromUtf8(row.text));
            }
            // isHidden() reports the widget's own state, whatever its parent's visibility is.
            QCOMPARE(widget->isHidden(), (row.flags & kHidden) != 0);
            // The history window's logic enables its buttons as soon as it is attached.
            if (spec.id != IDD_HISTORY) {
                QCOMPARE(widget->isEnabled(), (row.flags & kDisabled) == 0);
            }
        }
        // The loop fails when a row lacks its widget; this catches the opposite, a widget that no
        // row describes.
        QCOMPARE(next, widgets.size());
        shown.reset();
        CloseTopLevelWindows();
    }
};

// The test class is declared in a .cpp file, so the moc output must be included after it for its
// slots to be found.
QTEST_MAIN(DialogTablesGuiTest)
#include "DialogTablesGuiTest.moc"
