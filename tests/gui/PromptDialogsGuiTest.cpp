// The Accept Terms and Answer Setup dialogs on Qt, run through the window port the way the
// buttons run them: what they show, the arrows' limits, typed values and cancelling.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "QtConsole.h"
#include "dialogs/AcceptTermsDlg.h"
#include "dialogs/AnswerSetupDlg.h"
#include "gui/ConsoleWindow.h"
#include "gui/DialogUnits.h"
#include "gui/PromptDialogs.h"
#include "gui/TimeoutSpinBox.h"
#include "window/ControlIds.h"

namespace {

// Runs `act` on the prompt dialog once it is open; the dialog is rejected afterwards if the
// actions left it open, so a failing check never blocks the test.
void WhenOpen(std::function<void(PromptDialog*)> act) {
    // The timer can fire only once an event loop runs, so this is called before the blocking
    // prompt and `act` then runs inside the dialog's own loop. `act` is copied into the lambda
    // because WhenOpen has returned by that time.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<PromptDialog*>(QApplication::activeModalWidget());
        // With no PromptDialog as the active modal window `act` is not run, so the caller's locals
        // keep their initial values and its later comparisons fail.
        if (dialog == nullptr) return;
        act(dialog);
        // A dialog that OK or Escape has already closed is hidden, and rejecting it again could
        // replace the result it was closed with.
        if (dialog->isVisible()) dialog->reject();
    });
}

// Gives null when the control with this id is missing or is not a TimeoutSpinBox.
TimeoutSpinBox* Spin(PromptDialog* dialog, int id) {
    return qobject_cast<TimeoutSpinBox*>(dialog->Control(id));
}

// Enters text as key presses, so the spin box's own input filter applies, unlike SetText in
// StepFrom. Everything is selected first, so the first key typed replaces the old value instead of
// adding to it.
void SetSpinText(TimeoutSpinBox* spin, const QString& text) {
    spin->setFocus();
    spin->selectAll();
    // Typing an empty string sends no key at all, so the selection has to be deleted explicitly.
    if (text.isEmpty()) {
        QTest::keyClick(spin, Qt::Key_Delete);
    } else {
        QTest::keyClicks(spin, text);
    }
}

// Pressing an arrow key `count` times from `start`; what the edit then shows.
QString StepFrom(TimeoutSpinBox* spin, const QString& start, Qt::Key key, int count) {
    // Setting the text directly allows starts that are empty or outside the limits, such as "" or
    // "999", and only the arrow keys are then under test.
    spin->SetText(start);
    for (int i = 0; i < count; ++i) QTest::keyClick(spin, key);
    return spin->text();
}

}  // namespace

// Each test arms WhenOpen, calls the prompt, which returns once the dialog is closed, and compares
// afterwards. Values are collected into locals and checked outside the lambda because a failing
// QCOMPARE only returns from the function it stands in: within the lambda it would not end the
// test.
class PromptDialogsGuiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtConsole> m_console;

private slots:
    void init() {
        // These globals keep what OK last confirmed and outlive the console, so without the reset
        // a test would open with the text and time-out of the one before it.
        g_termsText = "";
        g_termsTimeout = "20";
        m_console = std::make_unique<QtConsole>();
        QVERIFY(m_console->Opened());
    }

    void cleanup() { m_console.reset(); }

    void acceptTermsShowsItsTemplateAndSendsTypedLines() {
        ConsoleWindow& owner = m_console->Window();
        QString title, terms, timeout, label;
        QSize size, expectedSize;
        int minimum = 0, maximum = 0, buttons = 0;
        QStringList steps;
        // Capturing the locals by reference works because AcceptTermsPrompt does not return before
        // the dialog has closed, so they still exist when the lambda runs.
        WhenOpen([&](PromptDialog* d) {
            title = d->windowTitle();
            size = d->size();
            // The template size is in dialog units, which depend on the font, so the expected
            // pixels are computed from the dialog's own font and not written as constants.
            expectedSize = DluToPixels(d->font(), 312, 176);
            auto* edit = qobject_cast<QPlainTextEdit*>(d->Control(IDC_ACCEPT_TERMS_TEXT));
            TimeoutSpinBox* spin = Spin(d, IDC_ACCEPT_TERMS_TIMEOUT);
            // Returning early leaves the dialog open for WhenOpen to reject, and the untouched
            // locals fail the checks below.
            if (edit == nullptr || spin == nullptr) return;
            terms = edit->toPlainText();
            timeout = spin->text();
            label = d->findChild<QLabel*>(QStringLiteral("timeoutLabel"))->text();
            minimum = spin->Minimum();
            maximum = spin->Maximum();
            buttons = d->findChildren<QPushButton*>().size();
            d->grab().save(ArtifactPath(QStringLiteral("accept-terms-dialog.png")));

            // With limits of 20 and 240, three steps up from 239 stop at 240 and three down from
            // 21 stop at 20. A start outside the limits lands on the nearer one: 5 goes up to 20,
            // and 999 goes down to 240, not 998.
            steps << StepFrom(spin, "239", Qt::Key_Up, 3) << StepFrom(spin, "21", Qt::Key_Down, 3)
                  << StepFrom(spin, "5", Qt::Key_Up, 1) << StepFrom(spin, "999", Qt::Key_Down, 1);
            // This has to follow the arrow steps, which overwrite the edit. What remains is 45,
            // the value expected in the result and on reopening.
            SetSpinText(spin, QStringLiteral("4x5"));  // the letter is refused

            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("First"));
            // Ctrl+Return breaks the line, while the plain Return further down confirms the
            // dialog.
            QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("<Second> & "));
            edit->insertPlainText(QStringLiteral("\u00e9"));  // as an input method enters it
            QTest::keyClick(edit, Qt::Key_Return);            // presses OK
        });
        const std::optional<std::string> extra = AcceptTermsPrompt(owner);

        QCOMPARE(title, QStringLiteral("Accept Terms"));
        QCOMPARE(size, expectedSize);
        QCOMPARE(terms, QString());
        QCOMPARE(timeout, QStringLiteral("20"));
        QCOMPARE(label, QStringLiteral("Timeout (sec)"));
        QCOMPARE(minimum, 20);
        QCOMPARE(maximum, 240);
        QCOMPARE(buttons, 2);
        QCOMPARE(steps, (QStringList{"240", "20", "20", "240"}));
        QVERIFY(extra.has_value());
        // The edit's single line break comes out as CR LF and the accented letter as its two UTF-8
        // bytes.
        QCOMPARE(*extra, std::string("\t\t<Terms>First\r\n<Second> & \xc3\xa9</Terms>\r\n"
                                     "\t\t<TermsTimeOut>45</TermsTimeOut>\r\n"));

        // Reopens with what OK confirmed; Escape in the terms edit cancels and keeps it.
        QString reopened;
        WhenOpen([&](PromptDialog* d) {
            auto* edit = qobject_cast<QPlainTextEdit*>(d->Control(IDC_ACCEPT_TERMS_TEXT));
            reopened = edit->toPlainText() + "|" + Spin(d, IDC_ACCEPT_TERMS_TIMEOUT)->text();
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("dropped"));
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        QCOMPARE(AcceptTermsPrompt(owner), std::nullopt);
        // The stored CR LF is shown as a plain line feed, as the text widget keeps its lines.
        QCOMPARE(reopened, QStringLiteral("First\n<Second> & \u00e9|45"));
        QCOMPARE(g_termsTimeout, std::string("45"));
        QCOMPARE(g_termsText, std::string("First\r\n<Second> & \xc3\xa9"));
    }

    void answerSetupShowsDefaultsAndHasNoCancel() {
        ConsoleWindow& owner = m_console->Window();
        QString title;
        QSize size, expectedSize;
        QStringList shown, steps;
        int minimum = 0, maximum = 0, buttons = 0;
        // The same collect-then-compare pattern, here with the dialog that has a single button.
        WhenOpen([&](PromptDialog* d) {
            title = d->windowTitle();
            size = d->size();
            expectedSize = DluToPixels(d->font(), 170, 126);
            for (int id :
                 {IDC_ANSWER_SETUP_QUESTION, IDC_ANSWER_SETUP_ANSWER1, IDC_ANSWER_SETUP_ANSWER2}) {
                shown << qobject_cast<QLineEdit*>(d->Control(id))->text();
            }
            TimeoutSpinBox* spin = Spin(d, IDC_ANSWER_SETUP_TIMEOUT);
            shown << spin->text();
            minimum = spin->Minimum();
            maximum = spin->Maximum();
            buttons = d->findChildren<QPushButton*>().size();
            d->grab().save(ArtifactPath(QStringLiteral("answer-setup-dialog.png")));
            // The limits are 10 and 120 here: 119 stops at 120, 11 stops at 10, and stepping up
            // from an empty edit starts at the minimum, 10.
            steps << StepFrom(spin, "119", Qt::Key_Up, 3) << StepFrom(spin, "11", Qt::Key_Down, 3)
                  << StepFrom(spin, "", Qt::Key_Up, 1);
            // Only the arrows keep to the limits. A typed 999 is above the maximum of 120 and is
            // still sent as typed.
            SetSpinText(spin, QStringLiteral("999"));
            auto* answer2 = qobject_cast<QLineEdit*>(d->Control(IDC_ANSWER_SETUP_ANSWER2));
            // An emptied second answer is left out of the result, which therefore ends with the
            // AnswerYes line.
            answer2->clear();
            answer2->setFocus();
            QTest::keyClick(answer2, Qt::Key_Return);  // the default button is OK
        });
        const std::optional<std::string> extra = GetAnswerPrompt(owner);

        QCOMPARE(title, QStringLiteral("Answer Setup"));
        QCOMPARE(size, expectedSize);
        QCOMPARE(shown, (QStringList{"Begin Payment?", "YES", "NO", "30"}));
        QCOMPARE(minimum, 10);
        QCOMPARE(maximum, 120);
        QCOMPARE(buttons, 1);
        QCOMPARE(steps, (QStringList{"120", "10", "10"}));
        QCOMPARE(extra, std::optional<std::string>("\t\t<Question>Begin Payment?</Question>\r\n"
                                                   "\t\t<QuestionTimeout>999</QuestionTimeout>\r\n"
                                                   "\t\t<AnswerYes>YES</AnswerYes>\r\n"));
    }

    // Cancelling in any of these ways gives nullopt, even for the Answer Setup dialog, which has
    // no Cancel button. The last case shows that OK with nothing to send is a different result.
    void escapeCloseBoxAndCancelSendNothing() {
        ConsoleWindow& owner = m_console->Window();
        WhenOpen([](PromptDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(GetAnswerPrompt(owner), std::nullopt);
        WhenOpen([](PromptDialog* d) { d->close(); });
        QCOMPARE(GetAnswerPrompt(owner), std::nullopt);
        WhenOpen([](PromptDialog* d) {
            // The edit is emptied before Cancel so that the check on g_termsTimeout can tell a
            // discarded change from no change: it must still be "20".
            SetSpinText(qobject_cast<TimeoutSpinBox*>(d->Control(IDC_ACCEPT_TERMS_TIMEOUT)), "");
            d->findChild<QPushButton*>(QStringLiteral("cancelPushButton"))->click();
        });
        QCOMPARE(AcceptTermsPrompt(owner), std::nullopt);
        QCOMPARE(g_termsTimeout, std::string("20"));
        // An emptied time-out is sent as empty: no TermsTimeOut line.
        WhenOpen([](PromptDialog* d) {
            SetSpinText(qobject_cast<TimeoutSpinBox*>(d->Control(IDC_ACCEPT_TERMS_TIMEOUT)), "");
            d->OkButton()->click();
        });
        // An empty string, not nullopt: the prompt was confirmed, but init left the terms empty
        // and the time-out was just cleared, so neither line is produced.
        QCOMPARE(AcceptTermsPrompt(owner), std::optional<std::string>(""));
    }
};

QTEST_MAIN(PromptDialogsGuiTest)
#include "PromptDialogsGuiTest.moc"
