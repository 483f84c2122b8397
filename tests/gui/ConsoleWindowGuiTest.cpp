// The main window on real Qt widgets, offscreen: every control of the template is there with
// its label, value displays speak to assistive technology, the closing paths behave, and a
// window once closed opens no more modal steps.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "QtConsole.h"
#include "TempDir.h"
#include "app/ConsoleApp.h"
#include "app/ConsoleDlg.h"
#include "gui/AboutDialog.h"
#include "gui/ConsoleWindow.h"
#include "gui/QtMainWindowHost.h"
#include "gui/ValueLabel.h"
#include "log/TraceLog.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

// Closes the next modal window that opens, after `inspect` has looked at it.
void AnswerNextModal(std::function<void(QWidget*)> inspect = {}) {
    // A modal window blocks its caller, so this must be called before the window is opened; the
    // timer then fires inside the modal's own event loop. If no modal is up yet, the function arms
    // itself again. The callback is copied into the timer because this function returns long
    // before it runs, and anything the callback refers to must live until then.
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            AnswerNextModal(inspect);
            return;
        }
        if (inspect) inspect(modal);
        // Ending the dialog with done lets the blocked caller go on, with 0 as the result. A modal
        // widget that is not a QDialog would stay open.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(0);
    });
}

// A modal step asked of a closed window; true when it gave the answer of a closed window.
struct ModalStep {
    const char* name;
    std::function<bool(QtConsole&)> ask;
    const char* logFile;  // a file the step still writes, or nullptr
};

// The texts are copied before the call, so a prompt that changed them would be noticed. A closed
// window must answer IDCANCEL and leave them as they were.
bool PromptCancelled(QtConsole& console, int templateId) {
    PromptDialogData data{templateId, {{IDC_ACCEPT_TERMS_TEXT, "terms"}}, {}};
    const PromptDialogData before = data;
    return console.Window().DoModalPrompt(data) == IDCANCEL && data.texts == before.texts;
}

// Only the prompts have an answer to judge. The other steps return true, and for them the test
// relies on no modal having opened and, for the receipt, on the log file.
const ModalStep kModalSteps[] = {
    {"message box",
     [](QtConsole& c) {
         c.Window().MessageBox("reply text");
         return true;
     },
     nullptr},
    {"Receipt window",
     [](QtConsole& c) {
         c.Dlg().ShowReceipt("APPROVED");
         return true;
     },
     "HALVORN_LOGS/Receipt.log"},
    {"Accept Terms prompt", [](QtConsole& c) { return PromptCancelled(c, IDD_ACCEPT_TERMS); },
     nullptr},
    {"Answer Setup prompt", [](QtConsole& c) { return PromptCancelled(c, IDD_ANSWER_SETUP); },
     nullptr},
    {"About box",
     [](QtConsole& c) {
         c.Dlg().OnSysCommand(IDM_ABOUTBOX, 0);
         return true;
     },
     nullptr},
};

// The name assistive technology gives each read-only value display of the template.
const std::pair<int, const char*> kDisplayNames[] = {
    {IDC_MY_HWND, "My HWND"},
    {IDC_TEXT_RESPONSE, "Text Response"},
    {IDC_CANCEL_RESULT, "Cancel Event Result"},
};

// What the value displays announce, recorded in place of Qt's delivery.
struct Announcement {
    QAccessible::Event type;
    QObject* object;
    QString removed;
    QString inserted;
};
// RecordAnnouncement is a plain function with no state of its own, so what it receives is kept
// here. The test empties the list before it starts recording.
std::vector<Announcement> g_announcements;

// The needed parts are copied out, so nothing depends on the event after the call. Events of other
// types are recorded too, with empty texts, so that an unexpected announcement shows up in the
// count.
void RecordAnnouncement(QAccessibleEvent* event) {
    Announcement a{event->type(), event->object(), {}, {}};
    if (event->type() == QAccessible::TextUpdated) {
        const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        a.removed = update->textRemoved();
        a.inserted = update->textInserted();
    }
    g_announcements.push_back(a);
}

}  // namespace

// Most slots work on the window that init opened through m_console. The two that run the whole
// application drop that console first and build their own host, which leaves cleanup a null
// pointer to reset, and that does nothing.
class ConsoleWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtConsole> m_console;

    ConsoleWindow& Window() { return m_console->Window(); }

private slots:
    void init() {
        m_console = std::make_unique<QtConsole>();
        QVERIFY(m_console->Opened());
    }

    void cleanup() { m_console.reset(); }

    void everyControlIsFindableAndLabelled() {
        QCOMPARE(Window().windowTitle(), QStringLiteral("EMV Tillbridge Client"));
        // The template table is the expectation: a control added to it is checked here without any
        // change to the test, and must exist with its id as a property and inside its object name.
        for (const ControlSpec& spec : ConsoleControls()) {
            QWidget* control = Window().Control(spec.id);
            QVERIFY2(control != nullptr, qPrintable(QString::number(spec.id)));
            QCOMPARE(control->property("controlId").toInt(), spec.id);
            QVERIFY(control->objectName().contains(QString::number(spec.id)));
            // isHidden reports the widget's own state; isVisible would also depend on whether its
            // parents are shown.
            QCOMPARE(control->isHidden(), (spec.flags & kHidden) != 0);
            QCOMPARE(control->isEnabled(), (spec.flags & kDisabled) == 0);
            // A control with a label must be that label's buddy. Without one it needs an
            // accessible name, except for buttons and check boxes, which carry their own text.
            if (!spec.label.empty()) {
                QLabel* label = Window().LabelOf(spec.id);
                QVERIFY(label != nullptr);
                QCOMPARE(label->buddy(), control);
            } else if (spec.kind != ControlKind::PushButton && spec.kind != ControlKind::CheckBox) {
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            }
        }
        // The double ampersand of the line-item label shows as one.
        QVERIFY(Window().LabelOf(IDC_LINE_ITEM_TEXT)->text().contains(QStringLiteral("'&&#xA;'")));
        auto* ticket = qobject_cast<QComboBox*>(Window().Control(IDC_TICKET_TYPE));
        QCOMPARE(ticket->count(), 14);
        QCOMPARE(ticket->currentText(), QStringLiteral("Sale"));
        auto* list = qobject_cast<QTableWidget*>(Window().Control(IDC_PROGRESS_LIST));
        QCOMPARE(list->columnCount(), 4);
        QCOMPARE(list->horizontalHeaderItem(2)->text(), QStringLiteral("Mnemonic"));
        QCOMPARE(Window().GetDlgItemText(IDC_MY_HWND),
                 "[" + std::to_string(Window().WindowHandle()) + "]");
    }

    void windowAndTextResponseHaveTheirDialogUnitSizes() {
        const QFontMetrics metrics(Window().font());
        // This is the average width of the 52 letters, rounded to the nearest pixel. If they
        // measure 365 pixels, 365 / 26 is 14, plus 1 is 15, and half of that is 7.
        const int charWidth =
            (metrics.horizontalAdvance(QStringLiteral(
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        // A horizontal dialog unit is a quarter of the average character width and a vertical one
        // an eighth of the character height. At a width of 7, 606 units are 4242 / 4 = 1060
        // pixels. Multiplying before dividing matters, since 7 / 4 alone would already be cut to
        // 1.
        QCOMPARE(Window().Content()->width(), 606 * charWidth / 4);
        QCOMPARE(Window().Content()->height(), 700 * metrics.height() / 8);
        QWidget* text = Window().Control(IDC_TEXT_RESPONSE);
        QCOMPARE(text->width(), 130 * charWidth / 4);
        QCOMPARE(text->height(), 40 * metrics.height() / 8);
        // Every control fits inside the content area rather than being cut off.
        for (const ControlSpec& spec : ConsoleControls()) {
            QWidget* control = Window().Control(spec.id);
            if (control->isHidden()) continue;
            // The position is mapped to the content area, so the check also holds for controls
            // nested in other widgets.
            const QRect r(control->mapTo(Window().Content(), QPoint(0, 0)), control->size());
            QVERIFY2(Window().Content()->rect().contains(r), qPrintable(control->objectName()));
        }
    }

    void everyAmountFieldAndTheCancelResultShowTheirLongestTextsWhole() {
        for (const ControlSpec& spec : ConsoleControls()) {
            if (spec.kind != ControlKind::AmountEdit) continue;
            auto* field = qobject_cast<QLineEdit*>(Window().Control(spec.id));
            field->setEnabled(true);
            // Eight digits without a point come out as "123456.78", nine characters, which is as
            // long as an amount gets.
            Window().SetDlgItemText(spec.id, "12345678");
            QCOMPARE(field->text(), QStringLiteral("123456.78"));
            // The room QLineEdit leaves for its text: the frame, its text margins and two
            // pixels of its own on each side.
            QStyleOptionFrame option;
            option.initFrom(field);
            // The style gives the area left inside the frame for the current font and style, and
            // the field's own text margins come off it.
            const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents,
                                                              &option, field) -
                               field->textMargins();
            // The 4 is two pixels on each side: with a room of 70 pixels the text may be at most
            // 66 wide before the field would start to scroll it.
            QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) <= room.width() - 4,
                     qPrintable(field->objectName()));
        }
        QWidget* result = Window().Control(IDC_CANCEL_RESULT);
        Window().SetDlgItemText(IDC_CANCEL_RESULT, "OPEN Cancel Event Fails - Tillgate running?");
        // contentsRect leaves out the frame of the label, so the text is measured against the
        // space it can really use.
        QVERIFY(result->fontMetrics().horizontalAdvance(
                    QStringLiteral("OPEN Cancel Event Fails - Tillgate running?")) <=
                result->contentsRect().width());
    }

    void enterKeepsTheWindowOpenAndSaves() {
        auto* greeting = qobject_cast<QLineEdit*>(Window().Control(IDC_GREETING));
        greeting->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(greeting, QStringLiteral("Hi there"));
        QTest::keyClick(greeting, Qt::Key_Return);
        QVERIFY(Window().isVisible());
        // The settings are three lines: the greeting, the index of the ticket type and the
        // donation question. Here the index is 0 and the question is empty, hence the two line
        // ends at the close.
        QCOMPARE(m_console->Dir().Read(kSettingsFile), std::string("Hi there\n0\n\n"));

        // Enter in an amount field and in the multi-line field is the same OK command.
        Window().SetDlgItemText(IDC_GREETING, "Two");
        // The keypad's Enter is a different key code from Return, and it is sent to the amount
        // field, which filters keys itself; the command must still reach the dialog.
        QTest::keyClick(Window().Control(IDC_AMOUNT), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_console->Dir().Read(kSettingsFile), std::string("Two\n0\n\n"));
        Window().SetDlgItemText(IDC_GREETING, "Three");
        QWidget* testCase = Window().Control(IDC_TEST_CASE_INFO);
        QTest::keyClicks(testCase, QStringLiteral("Case"));
        QTest::keyClick(testCase, Qt::Key_Return, Qt::ControlModifier);  // a new line instead
        QCOMPARE(m_console->Dir().Read(kSettingsFile), std::string("Two\n0\n\n"));
        // A plain Return saves and must not also enter a line break. The text read back holds just
        // the one from Ctrl+Return, given as a carriage return and line feed.
        QTest::keyClick(testCase, Qt::Key_Return);
        QCOMPARE(m_console->Dir().Read(kSettingsFile), std::string("Three\n0\n\n"));
        QCOMPARE(Window().GetDlgItemText(IDC_TEST_CASE_INFO), "Case\r\n");
        QVERIFY(Window().isVisible());
    }

    void escapeClosesAndSaves() {
        Window().SetDlgItemText(IDC_DONATION_QUESTION, "Round up?");
        // Index 13 is the last of the 14 ticket types, and it must appear as the second line of
        // the saved settings.
        qobject_cast<QComboBox*>(Window().Control(IDC_TICKET_TYPE))->setCurrentIndex(13);
        // The key goes to a child control, so closing also depends on the line edit letting Escape
        // through to the window.
        QTest::keyClick(Window().Control(IDC_GREETING), Qt::Key_Escape);
        QVERIFY(!Window().isVisible());
        QCOMPARE(Window().result(), IDCANCEL);
        QCOMPARE(m_console->Dir().Read(kSettingsFile), std::string("\n13\nRound up?\n"));
    }

    void exitButtonAndCloseBoxClose() {
        QTest::mouseClick(Window().Control(IDCANCEL), Qt::LeftButton);
        QVERIFY(!Window().isVisible());
        // The same window is shown again so that the second way of closing can be tried. The new
        // greeting proves that this close saves as well, and that the file is not left over from
        // the button.
        Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window()));
        Window().SetDlgItemText(IDC_GREETING, "Closed");
        QVERIFY(!Window().close());  // the logic ends the window, not the close request
        QVERIFY(!Window().isVisible());
        QCOMPARE(m_console->Dir().Read(kSettingsFile), std::string("Closed\n0\n\n"));
    }

    void f1OpensTheAboutBox() {
        QString caption;
        // This is armed before the key press because the About box blocks inside keyClick until it
        // is answered. For the same reason the callback can safely write to the local caption.
        AnswerNextModal([&](QWidget* modal) { caption = modal->windowTitle(); });
        QTest::keyClick(&Window(), Qt::Key_F1);
        QCOMPARE(caption, QStringLiteral("About EMVTillbridgeClient"));
    }

    void screenshots() {
        QVERIFY(Window().Content()->grab().save(ArtifactPath(QStringLiteral("main-window.png"))));
        AboutDialog about(&Window());
        // The box is opened with show instead of a modal call, so the test goes on while it is up.
        // As a local it is destroyed before its parent window, which lives until cleanup.
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("EMVTillbridgeClient Version 1.10"));
        QVERIFY(about.findChild<QPushButton*>(QStringLiteral("okPushButton"))->isDefault());
        QVERIFY(about.grab().save(ArtifactPath(QStringLiteral("about-box.png"))));
    }

    void smallScreenScrollsInsteadOfCutting() {
        Window().resize(400, 300);
        auto* scroll = Window().findChild<QScrollArea*>(QStringLiteral("consoleScrollArea"));
        QVERIFY(scroll != nullptr);
        QCOMPARE(scroll->widget(), Window().Content());
        // The scroll bars appear once the new size has passed through the layout, so the checks
        // are repeated while events are processed.
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    }

    void applicationRunsAndEndsOnExit() {
        m_console.reset();
        TempDir dir;
        QtMainWindowHost host;
        // InitInstance does not return until its window has ended, so the click has to be queued
        // beforehand. The host is captured by reference and asked for its window only when the
        // timer fires, since none exists yet at this point.
        QTimer::singleShot(0, [&host] {
            QTest::mouseClick(host.Window()->Control(IDCANCEL), Qt::LeftButton);
        });
        CConsoleApp app;
        // InitInstance returning false means that the application is finished and needs no message
        // loop of its own.
        QVERIFY(!app.InitInstance(host));
        QCOMPARE(host.Window(), nullptr);
        QCOMPARE(dir.Read(kSettingsFile), std::string("\n0\n\n", 4));
    }

    void closedDuringTheOpeningMessageStaysClosed() {
        m_console.reset();
        TempDir dir;
        // A removed working directory makes the log directory fail, so the opening shows its
        // message box; the window is closed while that box is up, as a SIGTERM would.
        QDir().mkdir(QStringLiteral("gone"));
        QDir::setCurrent(QStringLiteral("gone"));
        QDir(QString::fromStdString(dir.Path().string())).rmdir(QStringLiteral("gone"));
        QtMainWindowHost host;
        QString message;
        // The order inside the timer matters: the text is read, the main window is closed while
        // the box is still up, and only then does AnswerNextModal end the box and let the opening
        // continue.
        AnswerNextModal([&host, &message](QWidget* modal) {
            message = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            host.Window()->close();
        });
        CConsoleApp app;
        QVERIFY(!app.InitInstance(host));  // returns instead of showing the window again
        QCOMPARE(message, QStringLiteral("Unable to create Log Directory - logging disabled!"));
    }

    // A reply that ends after the close box or a termination request (its control call
    // outlived the window) opens no modal step: none holds the exit, each gives the answer of
    // a closed window, and what a step writes to the log is still written.
    void closedWindowOpensNoModalStep_data() {
        QTest::addColumn<int>("step");
        for (std::size_t i = 0; i < std::size(kModalSteps); ++i) {
            QTest::newRow(kModalSteps[i].name) << static_cast<int>(i);
        }
    }

    void closedWindowOpensNoModalStep() {
        QFETCH(int, step);
        const ModalStep& modal = kModalSteps[step];
        ConsoleWindow& window = Window();
        // The test puts its own log in place for the length of the step, so that it can shut it
        // down and then read what was written.
        CTraceLog log;
        UseTraceLog(&log);
        // close returns false although the window does close, because the close event is refused
        // and the dialog logic ends the window; Closed is the state the modal steps go by.
        QVERIFY(!window.close());
        QVERIFY(window.Closed());

        // A step that opened a modal window anyway would hold the exit until it is answered;
        // this answers it and counts it.
        int opened = 0;
        QTimer probe;
        // With an interval of zero the probe fires on every pass of whichever event loop is
        // running, including that of a modal window opened by the step. If the step opens none and
        // returns at once, the probe may never fire and the count stays 0.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&opened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                dialog->reject();
            }
        });
        probe.start();
        const bool closedAnswer = modal.ask(*m_console);
        probe.stop();
        // The log is shut down, with ten seconds allowed for it, before the receipt file is read
        // below, since lines still waiting to be written would be missing from it.
        const bool logWritten = log.Shutdown(std::chrono::seconds(10));
        // The log is a local object, so the global pointer to it has to be cleared before it goes
        // out of scope. The results are kept in variables and checked after this, as a failing
        // check returns at once and would skip the clean-up.
        UseTraceLog(nullptr);

        QCOMPARE(opened, 0);
        QVERIFY(closedAnswer);
        QVERIFY(window.isHidden());
        QVERIFY(logWritten);
        if (modal.logFile != nullptr) {
            const std::string written = m_console->Dir().Read(modal.logFile);
            QVERIFY2(written.find("MERCHANT NAME") != std::string::npos, written.c_str());
        }
    }

    // Each read-only value display of the template is named by its caption, which also labels
    // it, and reads as what it shows; a new text is announced.
    void valueDisplaysSpeakTheirText_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        for (const ControlSpec& spec : ConsoleControls()) {
            if (spec.kind != ControlKind::Static && spec.kind != ControlKind::SunkenStatic)
                continue;
            // The rows come from the template and only the names from kDisplayNames. A display
            // without an entry there gets an empty name, which the test rejects first thing, so a
            // new static control in the template needs an entry of its own.
            const auto* known = std::find_if(std::begin(kDisplayNames), std::end(kDisplayNames),
                                             [&spec](const auto& d) { return d.first == spec.id; });
            const QString name = known != std::end(kDisplayNames) ? known->second : QString();
            QTest::newRow(qPrintable(QString::number(spec.id))) << spec.id << name;
        }
    }

    void valueDisplaysSpeakTheirText() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QVERIFY2(!name.isEmpty(), "a value display without a name assistive technology says");
        ConsoleWindow& window = Window();
        QWidget* display = window.Control(id);
        window.SetDlgItemText(id, "SET Cancel Event returns TRUE");

        // Qt owns and caches the interface, so it is not deleted here and can be asked again after
        // the text has changed.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(display);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        // Name and value are kept apart: the name says which display it is and stays the same,
        // while the value follows the text.
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("SET Cancel Event returns TRUE"));
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(0, text->characterCount()),
                 QStringLiteral("SET Cancel Event returns TRUE"));
        // A display may have no caption label. Where there is one, it must be among the objects
        // related to the display as its label, compared by pointer.
        if (QLabel* caption = window.LabelOf(id)) {
            const auto labels = iface->relations(QAccessible::Label);
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [caption](const auto& r) { return r.first->object() == caption; }));
        }

        // Recording starts only after the first text has been set, so that text is not counted.
        // The recorder is taken out again before the checks, because a failing one would otherwise
        // leave it in place for the following rows.
        g_announcements.clear();
        SetAccessibilityAnnouncer(RecordAnnouncement);
        window.SetDlgItemText(id, "APPROVED");
        window.SetDlgItemText(id, "APPROVED");  // no change, nothing to announce
        SetAccessibilityAnnouncer(nullptr);
        // Two calls must give one announcement. It must come from the display itself and carry
        // both the old and the new text, so that a listener can tell what was replaced.
        QCOMPARE(g_announcements.size(), std::size_t{1});
        QCOMPARE(g_announcements[0].type, QAccessible::TextUpdated);
        QCOMPARE(g_announcements[0].object, display);
        QCOMPARE(g_announcements[0].removed, QStringLiteral("SET Cancel Event returns TRUE"));
        QCOMPARE(g_announcements[0].inserted, QStringLiteral("APPROVED"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("APPROVED"));
        QCOMPARE(iface->text(QAccessible::Name), name);
    }
};

QTEST_MAIN(ConsoleWindowTest)
#include "ConsoleWindowGuiTest.moc"
