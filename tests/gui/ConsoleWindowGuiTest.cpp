// The main window on real Qt widgets, offscreen: every control of the template is there with
// its label, amount fields take keys the cash-register way, and the closing paths behave.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "TempDir.h"
#include "app/ConsoleDlg.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"
#include "gui/AboutDialog.h"
#include "gui/AmountLineEdit.h"
#include "gui/ConsoleWindow.h"
#include "gui/QtMainWindowHost.h"

namespace {

QString ArtifactPath(const QString& name) {
    QDir().mkpath(QStringLiteral(TILLBRIDGE_ARTIFACT_DIR));
    return QStringLiteral(TILLBRIDGE_ARTIFACT_DIR "/") + name;
}

// Closes the next modal window that opens, after `inspect` has looked at it.
void AnswerNextModal(std::function<void(QWidget*)> inspect = {}) {
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            AnswerNextModal(inspect);
            return;
        }
        if (inspect) inspect(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(0);
    });
}

}  // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ConsoleWindow> m_window;
    std::unique_ptr<CConsoleDlg> m_dlg;

    AmountLineEdit* Amount(int id) { return qobject_cast<AmountLineEdit*>(m_window->Control(id)); }

private slots:
    void init() {
        m_dir = std::make_unique<TempDir>();
        m_window = std::make_unique<ConsoleWindow>();
        m_dlg = std::make_unique<CConsoleDlg>(*m_window);
        m_window->Attach(m_dlg.get());
        m_dlg->OnInitDialog();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_window->Attach(nullptr);
        m_dlg.reset();
        m_window.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        m_dir.reset();
    }

    void everyControlIsFindableAndLabelled() {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("EMV Tillbridge Client"));
        for (const ControlSpec& spec : ConsoleControls()) {
            QWidget* control = m_window->Control(spec.id);
            QVERIFY2(control != nullptr, qPrintable(QString::number(spec.id)));
            QCOMPARE(control->property("controlId").toInt(), spec.id);
            QVERIFY(control->objectName().contains(QString::number(spec.id)));
            QCOMPARE(control->isHidden(), (spec.flags & kHidden) != 0);
            QCOMPARE(control->isEnabled(), (spec.flags & kDisabled) == 0);
            if (!spec.label.empty()) {
                QLabel* label = m_window->LabelOf(spec.id);
                QVERIFY(label != nullptr);
                QCOMPARE(label->buddy(), control);
            } else if (spec.kind != ControlKind::PushButton && spec.kind != ControlKind::CheckBox) {
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            }
        }
        // The double ampersand of the line-item label shows as one.
        QVERIFY(m_window->LabelOf(IDC_LINE_ITEM_TEXT)->text().contains(QStringLiteral("'&&#xA;'")));
        auto* ticket = qobject_cast<QComboBox*>(m_window->Control(IDC_TICKET_TYPE));
        QCOMPARE(ticket->count(), 14);
        QCOMPARE(ticket->currentText(), QStringLiteral("Sale"));
        auto* list = qobject_cast<QTableWidget*>(m_window->Control(IDC_PROGRESS_LIST));
        QCOMPARE(list->columnCount(), 4);
        QCOMPARE(list->horizontalHeaderItem(2)->text(), QStringLiteral("Mnemonic"));
        QCOMPARE(m_window->GetDlgItemText(IDC_MY_HWND),
                 "[" + std::to_string(m_window->WindowHandle()) + "]");
    }

    void windowAndTextResponseHaveTheirDialogUnitSizes() {
        const QFontMetrics metrics(m_window->font());
        const int charWidth =
            (metrics.horizontalAdvance(QStringLiteral(
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        QCOMPARE(m_window->Content()->width(), 606 * charWidth / 4);
        QCOMPARE(m_window->Content()->height(), 700 * metrics.height() / 8);
        QWidget* text = m_window->Control(IDC_TEXT_RESPONSE);
        QCOMPARE(text->width(), 130 * charWidth / 4);
        QCOMPARE(text->height(), 40 * metrics.height() / 8);
        // Every control fits inside the content area rather than being cut off.
        for (const ControlSpec& spec : ConsoleControls()) {
            QWidget* control = m_window->Control(spec.id);
            if (control->isHidden()) continue;
            const QRect r(control->mapTo(m_window->Content(), QPoint(0, 0)), control->size());
            QVERIFY2(m_window->Content()->rect().contains(r), qPrintable(control->objectName()));
        }
    }

    void typedDigitsEnterFromTheRight() {
        AmountLineEdit* amount = Amount(IDC_TIP_AMOUNT);
        amount->setEnabled(true);
        amount->setFocus(Qt::OtherFocusReason);
        amount->setCursorPosition(static_cast<int>(amount->text().size()));
        QCOMPARE(amount->text(), QStringLiteral("0.00"));
        QTest::keyClick(amount, Qt::Key_1);
        QCOMPARE(amount->text(), QStringLiteral("0.01"));
        QTest::keyClick(amount, Qt::Key_2);
        QCOMPARE(amount->text(), QStringLiteral("0.12"));
        QTest::keyClick(amount, Qt::Key_5, Qt::KeypadModifier);  // keypad digits count too
        QCOMPARE(amount->text(), QStringLiteral("1.25"));
        QCOMPARE(m_dlg->AmountField(IDC_TIP_AMOUNT)->GetAmountText(), "1.25");

        QTest::keyClick(amount, Qt::Key_Delete);  // Delete is Backspace
        QCOMPARE(amount->text(), QStringLiteral("0.12"));
        QTest::keyClick(amount, Qt::Key_Backspace);
        QCOMPARE(amount->text(), QStringLiteral("0.01"));

        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Right, Qt::Key_End,
                            Qt::Key_Period, Qt::Key_Minus, Qt::Key_A, Qt::Key_Insert}) {
            QTest::keyClick(amount, key);
            QCOMPARE(amount->text(), QStringLiteral("0.01"));
            QCOMPARE(amount->cursorPosition(), 4);
        }
        QTest::keyClick(amount, Qt::Key_Home);
        QTest::keyClick(amount, Qt::Key_7);
        QCOMPARE(amount->text(), QStringLiteral("0.17"));  // still appended at the end
    }

    void heldDeleteRemovesOneDigitPerRepeat() {
        AmountLineEdit* amount = Amount(IDC_AMOUNT);
        amount->setFocus(Qt::OtherFocusReason);
        amount->setCursorPosition(static_cast<int>(amount->text().size()));
        QTest::keyClicks(amount, QStringLiteral("345"));
        QCOMPARE(amount->text(), QStringLiteral("1003.45"));
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true, 3);
        QApplication::sendEvent(amount, &repeat);
        QCOMPARE(amount->text(), QStringLiteral("1.00"));
    }

    void clickLeavesTheCaretAtTheEnd() {
        AmountLineEdit* amount = Amount(IDC_AMOUNT);
        QTest::mouseClick(amount, Qt::LeftButton, Qt::NoModifier, QPoint(3, amount->height() / 2));
        QCOMPARE(amount->cursorPosition(), static_cast<int>(amount->text().size()));
        QVERIFY(!amount->hasSelectedText());
        QTest::keyClick(amount, Qt::Key_9);
        QCOMPARE(amount->text(), QStringLiteral("10.09"));
    }

    void keyboardFocusSelectsTheWholeAmount() {
        AmountLineEdit* amount = Amount(IDC_AMOUNT);
        QWidget* before = m_window->Control(IDC_AMOUNT)->previousInFocusChain();
        before->setFocus(Qt::OtherFocusReason);
        amount->setFocus(Qt::TabFocusReason);
        QVERIFY(amount->hasSelectedText());
        QTest::keyClick(amount, Qt::Key_5);
        QCOMPARE(amount->text(), QStringLiteral("0.05"));
    }

    void tenthCharacterIsRefused() {
        AmountLineEdit* amount = Amount(IDC_AMOUNT);
        amount->setFocus(Qt::OtherFocusReason);
        amount->setText(QStringLiteral("123456.78"));
        amount->setCursorPosition(9);
        QTest::keyClick(amount, Qt::Key_4);
        QCOMPARE(amount->text(), QStringLiteral("123456.78"));
        QCOMPARE(m_dlg->AmountField(IDC_AMOUNT)->GetAmountText(), "123456.78");
    }

    void enterKeepsTheWindowOpenAndSaves() {
        auto* greeting = qobject_cast<QLineEdit*>(m_window->Control(IDC_GREETING));
        greeting->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(greeting, QStringLiteral("Hi there"));
        QTest::keyClick(greeting, Qt::Key_Return);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_dir->Read(kSettingsFile), std::string("Hi there\n0\n\n"));

        // Enter in an amount field and in the multi-line field is the same OK command.
        m_window->SetDlgItemText(IDC_GREETING, "Two");
        QTest::keyClick(Amount(IDC_AMOUNT), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_dir->Read(kSettingsFile), std::string("Two\n0\n\n"));
        m_window->SetDlgItemText(IDC_GREETING, "Three");
        QWidget* testCase = m_window->Control(IDC_TEST_CASE_INFO);
        QTest::keyClicks(testCase, QStringLiteral("Case"));
        QTest::keyClick(testCase, Qt::Key_Return, Qt::ControlModifier);  // a new line instead
        QCOMPARE(m_dir->Read(kSettingsFile), std::string("Two\n0\n\n"));
        QTest::keyClick(testCase, Qt::Key_Return);
        QCOMPARE(m_dir->Read(kSettingsFile), std::string("Three\n0\n\n"));
        QCOMPARE(m_window->GetDlgItemText(IDC_TEST_CASE_INFO), "Case\r\n");
        QVERIFY(m_window->isVisible());
    }

    void escapeClosesAndSaves() {
        m_window->SetDlgItemText(IDC_DONATION_QUESTION, "Round up?");
        qobject_cast<QComboBox*>(m_window->Control(IDC_TICKET_TYPE))->setCurrentIndex(13);
        QTest::keyClick(m_window->Control(IDC_GREETING), Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_window->result(), IDCANCEL);
        QCOMPARE(m_dir->Read(kSettingsFile), std::string("\n13\nRound up?\n"));
    }

    void exitButtonAndCloseBoxClose() {
        QTest::mouseClick(m_window->Control(IDCANCEL), Qt::LeftButton);
        QVERIFY(!m_window->isVisible());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->SetDlgItemText(IDC_GREETING, "Closed");
        QVERIFY(!m_window->close());  // the logic ends the window, not the close request
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_dir->Read(kSettingsFile), std::string("Closed\n0\n\n"));
    }

    void f1OpensTheAboutBox() {
        QString caption;
        AnswerNextModal([&](QWidget* modal) { caption = modal->windowTitle(); });
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        QCOMPARE(caption, QStringLiteral("About EMVTillbridgeClient"));
    }

    void screenshots() {
        QVERIFY(m_window->Content()->grab().save(ArtifactPath(QStringLiteral("main-window.png"))));
        AboutDialog about(m_window.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("EMVTillbridgeClient Version 1.10"));
        QVERIFY(about.findChild<QPushButton*>(QStringLiteral("okPushButton"))->isDefault());
        QVERIFY(about.grab().save(ArtifactPath(QStringLiteral("about-box.png"))));
    }

    void smallScreenScrollsInsteadOfCutting() {
        m_window->resize(400, 300);
        auto* scroll = m_window->findChild<QScrollArea*>(QStringLiteral("consoleScrollArea"));
        QVERIFY(scroll != nullptr);
        QCOMPARE(scroll->widget(), m_window->Content());
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    }

    void applicationRunsAndEndsOnExit() {
        cleanup();
        m_dir = std::make_unique<TempDir>();
        QtMainWindowHost host;
        QTimer::singleShot(0, [&host] {
            QTest::mouseClick(host.Window()->Control(IDCANCEL), Qt::LeftButton);
        });
        CConsoleApp app;
        QVERIFY(!app.InitInstance(host));
        QCOMPARE(host.Window(), nullptr);
        QCOMPARE(m_dir->Read(kSettingsFile), std::string("\n0\n\n", 4));
        init();
    }

    void closedDuringTheOpeningMessageStaysClosed() {
        cleanup();
        m_dir = std::make_unique<TempDir>();
        // A removed working directory makes the log directory fail, so the opening shows its
        // message box; the window is closed while that box is up, as a SIGTERM would.
        QDir().mkdir(QStringLiteral("gone"));
        QDir::setCurrent(QStringLiteral("gone"));
        QDir(QString::fromStdString(m_dir->Path().string())).rmdir(QStringLiteral("gone"));
        QtMainWindowHost host;
        QString message;
        AnswerNextModal([&host, &message](QWidget* modal) {
            message = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            host.Window()->close();
        });
        CConsoleApp app;
        QVERIFY(!app.InitInstance(host));  // returns instead of showing the window again
        QCOMPARE(message, QStringLiteral("Unable to create Log Directory - logging disabled!"));
        m_dir.reset();
        init();
    }
};

QTEST_MAIN(ConsoleWindowTest)
#include "ConsoleWindowGuiTest.moc"
