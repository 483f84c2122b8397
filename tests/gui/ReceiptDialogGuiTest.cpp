// The Receipt window on Qt, opened through the main window's port the way a reply opens it:
// its template, its fixed-pitch font lined up with the rulers, a read-only text, and every way
// of closing it.

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "QtConsole.h"
#include "gui/ConsoleWindow.h"
#include "gui/DialogUnits.h"
#include "gui/ReceiptDialog.h"
#include "reply/Receipt.h"
#include "window/ControlIds.h"

namespace {

// Runs `act` on the Receipt window once it is open. A window the actions left open is closed
// after a while, so a failing check never blocks the test; `leftOpen` then says so.
void WhenOpen(std::function<void(ReceiptDialog*)> act, bool* leftOpen) {
    // Arm this before DoModalReceipt, whose event loop lets the timer fire. `leftOpen` must point
    // to a variable that lives until the window is gone.
    QTimer::singleShot(0, [act, leftOpen] {
        auto* dialog = qobject_cast<ReceiptDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        act(dialog);
        // The dialog is the timer's context object, so destroying the dialog within the two
        // seconds drops the timer. `leftOpen` then stays false and is not written after the test's
        // local has gone.
        QTimer::singleShot(2000, dialog, [dialog, leftOpen] {
            *leftOpen = true;
            dialog->reject();
        });
    });
}

// The percent signs would show if the text were ever used as a format string. The line holding one
// space and the row of 40 equals signs check that blank lines survive and that a full-width line
// is kept.
const std::string kReceipt = ReceiptWindowText(
    "Case7", "APPROVED\r\n100% %s\r\n \r\n" + std::string(40, '=') + "\r\nTOTAL          $1.00");

}  // namespace

// Both tests arm WhenOpen, block in DoModalReceipt until the window closes, and only then check
// what the lambda recorded, since a failing check inside the lambda would not end the test.
class ReceiptDialogGuiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtConsole> m_console;

private slots:
    void init() {
        m_console = std::make_unique<QtConsole>();
        QVERIFY(m_console->Opened());
    }

    void cleanup() { m_console.reset(); }

    void showsTheTemplateWithRulersOverTheFortyColumns() {
        ConsoleWindow& owner = m_console->Window();
        QString title, text, topRuler, bottomRuler, family;
        QSize size, expectedSize;
        // The starting values are ones the checks reject, for example `wraps` true and
        // `fortyColumns` -1 against a ruler width of 0, so the test cannot pass if the lambda
        // never ran.
        bool fixedPitch = false, readOnly = false, wraps = true, okOnTop = false;
        bool okFocused = false, okDefault = false;
        int rulerWidth = 0, fortyColumns = -1, editInside = 0;
        bool leftOpen = false;
        WhenOpen(
            [&](ReceiptDialog* d) {
                title = d->windowTitle();
                size = d->size();
                expectedSize = DluToPixels(d->font(), 202, 352);
                QPlainTextEdit* edit = d->Edit();
                auto* top = d->findChild<QLabel*>(QStringLiteral("topRulerLabel"));
                auto* bottom = d->findChild<QLabel*>(QStringLiteral("bottomRulerLabel"));
                auto* ok = d->findChild<QPushButton*>(QStringLiteral("okPushButton"));
                // After this early return the window is still open, and the two-second timer in
                // WhenOpen closes it.
                if (edit == nullptr || top == nullptr || bottom == nullptr || ok == nullptr) return;
                text = edit->toPlainText();
                topRuler = top->text();
                bottomRuler = bottom->text();
                // QFontInfo describes the font really in use, while the QFont itself would only
                // repeat what was requested, even if another family had been substituted.
                const QFontInfo info(edit->font());
                family = info.family();
                fixedPitch = info.fixedPitch();
                readOnly = edit->isReadOnly();
                wraps = edit->lineWrapMode() != QPlainTextEdit::NoWrap;
                // Despite its name this covers the whole vertical order: OK, top ruler, text,
                // bottom ruler, with no overlap between neighbours.
                okOnTop = ok->geometry().bottom() < top->geometry().top() &&
                          top->geometry().bottom() < edit->geometry().top() &&
                          edit->geometry().bottom() < bottom->geometry().top();
                // Asking the dialog for its focus widget works even if the window system has not
                // made the window active.
                okFocused = d->focusWidget() == ok;
                okDefault = ok->isDefault();
                // The ruler marks the same columns as 40 characters of the receipt.
                rulerWidth = top->fontMetrics().horizontalAdvance(top->text());
                // In a fixed-pitch font any character serves for measuring. The ruler text is
                // itself 40 characters long, with A, B, C and D at columns 10, 20, 30 and 40, so
                // equal widths mean the columns line up.
                fortyColumns = edit->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('x')));
                // The viewport leaves out the frame and any visible scroll bar, so this is the
                // width the text really has.
                editInside = edit->viewport()->width();

                QTest::keyClicks(edit, QStringLiteral("typed"));  // read-only: nothing changes
                d->grab().save(ArtifactPath(QStringLiteral("receipt-window.png")));
                QTest::mouseClick(ok, Qt::LeftButton);
            },
            &leftOpen);
        owner.DoModalReceipt(kReceipt);

        QVERIFY(!leftOpen);
        QCOMPARE(title, QStringLiteral("Receipt Info"));
        QCOMPARE(size, expectedSize);
        // The text widget returns line feeds only, so the CR LF pairs are converted before
        // comparing.
        QCOMPARE(text, QString::fromStdString(kReceipt).replace(QStringLiteral("\r\n"),
                                                                QStringLiteral("\n")));
        QCOMPARE(topRuler, QStringLiteral("1........A.........B.........C.........D"));
        QCOMPARE(bottomRuler, topRuler);
        QCOMPARE(family, QStringLiteral("Liberation Mono"));
        QVERIFY(fixedPitch);
        QVERIFY(readOnly);
        QVERIFY(!wraps);
        QVERIFY(okOnTop);
        QVERIFY(okFocused);
        QVERIFY(okDefault);
        QCOMPARE(rulerWidth, fortyColumns);
        QVERIFY2(editInside >= fortyColumns, "the edit shows 40 columns without scrolling");
    }

    void closesByEveryWay_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Enter in the text") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }

    // Runs once for each row above, and the row's number selects the way of closing.
    void closesByEveryWay() {
        QFETCH(int, way);
        ConsoleWindow& owner = m_console->Window();
        // The owner is disabled before the receipt opens, so the test shows that the receipt and
        // its text do not become disabled along with it.
        owner.EnableWindow(false);  // as while a command runs: the receipt still takes input
        bool leftOpen = false, enabled = false;
        WhenOpen(
            [way, &enabled](ReceiptDialog* d) {
                // Recorded before the window is closed, while its state is still the one a user
                // would meet.
                enabled = d->isEnabled() && d->Edit()->isEnabled();
                // The key goes to the text and not to the OK button, so the window closes only if
                // the read-only edit does not swallow Return.
                if (way == 0) QTest::keyClick(d->Edit(), Qt::Key_Return);
                if (way == 1) QTest::keyClick(d, Qt::Key_Escape);
                if (way == 2) d->close();
            },
            &leftOpen);
        owner.DoModalReceipt(kReceipt);
        QVERIFY(enabled);
        // Still false only if the chosen way closed the window itself, before the fallback timer
        // did.
        QVERIFY(!leftOpen);
    }
};

QTEST_MAIN(ReceiptDialogGuiTest)
#include "ReceiptDialogGuiTest.moc"
