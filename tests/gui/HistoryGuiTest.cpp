// The "Exchange History" window on real Qt widgets, offscreen, against the scripted test
// control: opened by its shortcut and the window menu as one modeless window, filled as the
// buttons are pressed, showing the selected exchange coloured and marked against the previous
// one of its command, filtered, copied, saved and sent again, and the main window untouched.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "QtConsole.h"
#include "TempDir.h"
#include "TestControl.h"
#include "app/CommandRunner.h"
#include "gui/ConsoleWindow.h"
#include "gui/HistoryModel.h"
#include "gui/HistoryWindow.h"
#include "history/PrettyXml.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

// A reply as the checkout server writes it, without receipt lines (so no Receipt window).
std::string Reply(const std::string& status, const std::string& text, const std::string& refNo) {
    // The three arguments go in unescaped, so callers must pass text without markup characters.
    // Everything else is fixed: two replies with the same status and refNo differ in the
    // TextResponse line alone, which the marking test depends on.
    return "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
           "\t\t<ResponseOrigin>Processor</ResponseOrigin>\r\n"
           "\t\t<HLVXReturnCode>000000</HLVXReturnCode>\r\n\t\t<CmdStatus>" +
           status + "</CmdStatus>\r\n\t\t<TextResponse>" + text +
           "</TextResponse>\r\n\t</CmdResponse>\r\n\t<TranResponse>\r\n"
           "\t\t<AcctNo>XXXXXXXXXXXX1111</AcctNo>\r\n\t\t<CardType>VISA</CardType>\r\n"
           "\t\t<RefNo>" +
           refNo +
           "</RefNo>\r\n\t\t<Amount>\r\n\t\t\t<Purchase>12.34</Purchase>\r\n\t\t</Amount>\r\n"
           "\t</TranResponse>\r\n</RStream>\r\n";
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Runs `act` on the next modal dialog once it is up, then closes it with Escape as the operator
// does; gives up after about two seconds without one.
void WhileModal(std::function<void(QWidget*)> act, int triesLeft = 200) {
    // The opening call blocks until its dialog closes, so this must be armed before the dialog is
    // opened; the timer then fires inside the dialog's own event loop. The lambda is mutable
    // because `act` is moved on to the next try.
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            // Each try queues the next one with one less to go. When none are left `act` is simply
            // not run, so the caller has to check that it was.
            if (triesLeft > 0) WhileModal(std::move(act), triesLeft - 1);
            return;
        }
        act(modal);
        // Closing the dialog lets the call that opened it return, and the test goes on from there.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
}

// The block of `view` whose text is `line`, or an invalid block.
QTextBlock BlockOf(QPlainTextEdit* view, const QString& line) {
    // The whole line must match, including the two gutter characters and the indentation, so a
    // caller spells out the mark it expects.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() == line) return block;
    }
    return {};
}

// The colour the highlighter gave the character at `position` of `block`.
QColor ColourAt(const QTextBlock& block, int position) {
    // The colours sit in the layout's additional formats, not in the document's character formats,
    // so a text cursor would not report them. A range covers start up to, but not including, start
    // + length; a character outside the ranges gives an invalid colour.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length) {
            return range.format.foreground().color();
        }
    }
    return {};
}

}  // namespace

class HistoryGuiTest : public QObject {
    Q_OBJECT

private:
    // Both are made anew for each test function and each data row, so no history or queued reply
    // carries over.
    std::unique_ptr<QtConsole> m_console;
    std::unique_ptr<TestControl> m_control;

    ConsoleWindow& Window() { return m_console->Window(); }
    // The id must belong to a push button, since the cast gives null for other controls. Tests
    // queue the replies first and read the results as soon as this returns.
    void Press(int id) {
        QTest::mouseClick(qobject_cast<QPushButton*>(Window().Control(id)), Qt::LeftButton);
    }
    // Ctrl+H in the main window, as the operator presses it there (in a field, if one has the
    // focus).
    HistoryWindow* OpenHistory() {
        // The focus widget is looked up for the whole application, so the main window must be
        // active first or the shortcut could go to the history window. Callers must check for
        // null, which stands for a failed activation, a missing window or one that never appeared.
        Window().activateWindow();
        if (!QTest::qWaitForWindowActive(&Window())) return nullptr;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &Window(), Qt::Key_H, Qt::ControlModifier);
        HistoryWindow* history = Window().History();
        if (history == nullptr || !QTest::qWaitForWindowExposed(history)) return nullptr;
        return history;
    }
    template <typename T>
    T* Find(HistoryWindow* history, const char* name) {
        // Searches at every depth and gives null when the object name or the type does not fit.
        return history->findChild<T*>(QString::fromLatin1(name));
    }
    // The trace numbers of the list's rows, top to bottom.
    QStringList Traces(HistoryWindow* history) {
        // Each item joins column 0 and column 2, as in "00000008 BeginTicket". Only rows the
        // filter lets through are in the model, so only those are returned.
        QStringList traces;
        const QAbstractItemModel& model = history->Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            traces << model.index(row, 0).data().toString() + " " +
                          model.index(row, 2).data().toString();
        }
        return traces;
    }
    // Pads with zeros to eight digits: 42 becomes "00000042".
    QString Number(int n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); }

private slots:
    void init() {
        m_console = std::make_unique<QtConsole>();
        QVERIFY(m_console->Opened());
        m_control = std::make_unique<TestControl>();
        Window().CheckDlgButton(IDC_SUPPRESS_DIALOGS, true);
    }

    void cleanup() {
        // The reverse of the order in init().
        m_control.reset();
        m_console.reset();
    }

    void opensByShortcutAndMenuAsOneModelessWindow() {
        Window().Control(IDC_AMOUNT)->setFocus();  // an amount field takes no shortcut away
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        QVERIFY(history->isVisible());
        QCOMPARE(history->windowTitle(), QStringLiteral("Exchange History"));
        QCOMPARE(history->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Closing must only hide the window. The same pointer is compared and shown again below,
        // which a window deleted on close would not survive.
        history->close();
        QVERIFY(!history->isVisible());

        // The window menu holds the item right after About; choosing it shows the same window.
        QStringList items;
        // Queued before the event is sent, because the menu runs its own loop and the send returns
        // only after it closes. That is also why `items` can be captured by reference and read
        // straight afterwards.
        QTimer::singleShot(0, [&items] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            for (QAction* action : menu->actions()) items << action->text();
            menu->setActiveAction(menu->actions().last());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                Window().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&Window(), &event);
        // Checked before items[2] and items[3] are read, which would be out of range in a shorter
        // menu.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[2], QStringLiteral("&About EMVTillbridgeClient..."));
        QCOMPARE(items[3], Text(kHistoryMenuItem));
        QCOMPARE(Window().History(), history);
        QTRY_VERIFY(history->isVisible());
        // The first opening, the closing and the menu must together leave one window object under
        // the main window, not one for each opening.
        QCOMPARE(Window().findChildren<HistoryWindow*>().size(), 1);
    }

    void rowsAppearNewestFirstAsTheButtonsArePressed() {
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        // Expected numbers are counted from the global counter's present value, so tests that ran
        // earlier do not matter.
        const int first = g_traceCounter + 1;
        auto* saveScenario = Find<QPushButton>(history, "saveScenarioPushButton");
        QVERIFY(!saveScenario->isEnabled());  // nothing to save yet
        m_control->PushReply(Reply("Success", "Ticket started", "1"));
        Press(IDC_BEGIN_TICKET);
        QCOMPARE(history->Model().rowCount(), 1);
        QVERIFY(saveScenario->isEnabled());
        Press(IDC_SERVER_VERSION);  // echoed by the control
        // Batch Close makes two exchanges and takes the two replies in the order they were pushed:
        // the summary first, then the close.
        m_control->PushReply(Reply("Success", "Summary", "2"));
        m_control->PushReply(Reply("Approved", "Batch closed", "3"));
        Press(IDC_BATCH_CLOSE);
        // Both exchanges of the batch share one number. With the counter at 7 before the test,
        // `first` is 8 and the rows read 00000010 BatchClose, 00000010 BatchSummary, 00000009
        // ServerVersion and 00000008 BeginTicket.
        QCOMPARE(
            Traces(history),
            QStringList({Number(first + 2) + " BatchClose", Number(first + 2) + " BatchSummary",
                         Number(first + 1) + " ServerVersion", Number(first) + " BeginTicket"}));
        QCOMPARE(history->Model().index(0, 3).data().toString(), QStringLiteral("Approved"));
        QCOMPARE(history->Model().index(0, 4).data().toString(), QStringLiteral("000000"));
        QCOMPARE(history->Model().index(0, 5).data().toString(), QStringLiteral("Batch closed"));
        // The duration differs from run to run, so only its unit is compared.
        QVERIFY(history->Model().index(0, 6).data().toString().endsWith(QStringLiteral(" ms")));
        QCOMPARE(Find<QLabel>(history, "countLabel")->text(), QStringLiteral("4 of 4 exchanges"));
    }

    void selectingShowsThePrettyTextMarkedAgainstThePrevious() {
        m_control->PushReply(Reply("Success", "Ticket started", "1"));
        Press(IDC_BEGIN_TICKET);
        m_control->PushReply(Reply("Success", "Ticket started again", "1"));
        Press(IDC_BEGIN_TICKET);
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        // Row 0 is the newer of the two exchanges; row 1 is the one it is marked against.
        history->SelectRow(0);

        QPlainTextEdit* reply = history->ReplyView();
        // The text is the mark, a blank, then four blanks of indentation. The reply indents this
        // element by two tabs, and the view shows two blanks for each level.
        const QTextBlock removed =
            BlockOf(reply, QStringLiteral("-     <TextResponse>Ticket started</TextResponse>"));
        const QTextBlock added = BlockOf(
            reply, QStringLiteral("+     <TextResponse>Ticket started again</TextResponse>"));
        QVERIFY(removed.isValid());
        QVERIFY(added.isValid());
        // The old line must stand directly above the line that replaces it.
        QVERIFY(removed.next() == added);
        QCOMPARE(removed.blockFormat().background().color(), QColor(0xff, 0xeb, 0xe9));
        QCOMPARE(added.blockFormat().background().color(), QColor(0xe6, 0xff, 0xec));
        QCOMPARE(ColourAt(removed, 0), QColor(0xcf, 0x22, 0x2e));  // the gutter
        QCOMPARE(ColourAt(added, 0), QColor(0x1a, 0x7f, 0x37));

        // Lines alike carry no mark; element names, attributes and text are told apart.
        const QTextBlock same = BlockOf(reply, QStringLiteral("      <CardType>VISA</CardType>"));
        QVERIFY(same.isValid());
        QCOMPARE(same.blockFormat().background().style(), Qt::NoBrush);
        // Six blanks come first, so position 6 is the "<", 7 the "C" of CardType, 15 the ">" and
        // 16 the "V" of VISA.
        const QColor element = ColourAt(same, 7), text = ColourAt(same, 16),
                     markup = ColourAt(same, 6);
        QVERIFY(element.isValid() && text.isValid() && markup.isValid());
        QVERIFY(element != text && element != markup && text != markup);
        // Nothing was changed between the two presses, so the requests are expected to be alike
        // and each line to begin with the two blanks of an unmarked gutter.
        for (QTextBlock b = history->RequestView()->document()->begin(); b.isValid();
             b = b.next()) {
            QVERIFY2(b.text().startsWith(QStringLiteral("  ")), qPrintable(b.text()));
        }
        QVERIFY(Find<QLabel>(history, "replyHeadingLabel")
                    ->text()
                    .contains(QStringLiteral("marked against ") +
                              Text(history->Model().EntryAt(1).traceText)));

        // The run's first exchange of its command has nothing to be marked against.
        history->SelectRow(1);
        // The same line as before, now with a blank gutter. The view is refilled rather than
        // replaced, so `reply` still points at it.
        QVERIFY(BlockOf(reply, QStringLiteral("      <TextResponse>Ticket started</TextResponse>"))
                    .isValid());
        for (QTextBlock b = reply->document()->begin(); b.isValid(); b = b.next()) {
            QVERIFY2(b.text().startsWith(QStringLiteral("  ")), qPrintable(b.text()));
        }
        QVERIFY(Find<QLabel>(history, "replyHeadingLabel")
                    ->text()
                    .contains(QStringLiteral("the run's first BeginTicket")));
    }

    void theFilterNarrowsTheList() {
        // Leaves four exchanges, newest first: EndTicket, BatchClose, BatchSummary, BeginTicket.
        m_control->PushReply(Reply("Success", "Ticket started", "1"));
        Press(IDC_BEGIN_TICKET);
        m_control->PushReply(Reply("Success", "Summary", "2"));
        m_control->PushReply(Reply("Approved", "Batch closed", "3"));
        Press(IDC_BATCH_CLOSE);
        Press(IDC_END_TICKET);  // echoed
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        auto* filter = Find<QLineEdit>(history, "filterLineEdit");
        QVERIFY(filter != nullptr);

        // Typed key by key, through the field's own input handling; the later filters are set
        // directly. Case is ignored, so BATCH finds BatchClose and BatchSummary.
        QTest::keyClicks(filter, QStringLiteral("BATCH"));
        QCOMPARE(history->Model().rowCount(), 2);
        QCOMPARE(Find<QLabel>(history, "countLabel")->text(), QStringLiteral("2 of 4 exchanges"));
        // No listed column holds this tag, so nothing matches until the bytes are searched too.
        // Then the three scripted replies match, while the echoed End Ticket has no RefNo element.
        // The box stays ticked for the filters that follow.
        filter->setText(QStringLiteral("<refno>"));
        QCOMPARE(history->Model().rowCount(), 0);
        Find<QCheckBox>(history, "inBytesCheckBox")->setChecked(true);
        QCOMPARE(history->Model().rowCount(), 3);
        filter->clear();
        QCOMPARE(history->Model().rowCount(), 4);

        // The exchange on show stays selected while the filter keeps it, and goes when not.
        history->SelectRow(3);
        const HistoryEntry* beginTicket = history->Selected();
        filter->setText(QStringLiteral("ticket"));
        QCOMPARE(history->Selected(), beginTicket);
        QVERIFY(!history->ReplyView()->toPlainText().isEmpty());
        filter->setText(QStringLiteral("end"));
        Press(IDC_GET_ID);  // counted, not listed
        QCOMPARE(history->Model().rowCount(), 1);
        // The total rises from 4 to 5 with the new exchange, though the filter lists only End
        // Ticket.
        QCOMPARE(Find<QLabel>(history, "countLabel")->text(), QStringLiteral("1 of 5 exchanges"));
        QCOMPARE(history->Selected(), nullptr);
        QVERIFY(history->ReplyView()->toPlainText().isEmpty());
        QVERIFY(!Find<QPushButton>(history, "sendAgainPushButton")->isEnabled());
    }

    void sendAgainAddsARowWithTheNextNumberAndLeavesTheMainWindowAlone() {
        const QRect geometry = Window().geometry();
        const QSize content = Window().Content()->size();
        m_control->PushReply(Reply("Approved", "APPROVED", "111"));
        Press(IDC_AUTHORIZATION);
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        history->SelectRow(0);
        // A copy, to be compared with what the control receives on the second run.
        const std::string request = history->Selected()->request;
        const int number = history->Selected()->traceNumber;

        // While it runs no second command can start from here either.
        auto* sendAgain = Find<QPushButton>(history, "sendAgainPushButton");
        QVERIFY(sendAgain->isEnabled());
        // The 300 ms delay leaves room for the 100 ms timer to look at the windows in the middle
        // of the command. Both flags start with the value that fails, so a timer that did not fire
        // in time is noticed.
        m_control->SetDelayMs(300);
        m_control->PushReply(Reply("Approved", "APPROVED AGAIN", "222"));
        bool enabledWhileRunning = true;
        bool historyUsable = false;
        QTimer::singleShot(100, [&] {
            enabledWhileRunning = sendAgain->isEnabled();
            // The main window is disabled during the command, yet the history window must stay
            // usable.
            historyUsable = history->isEnabled() && !Window().isEnabled();
        });
        QTest::mouseClick(sendAgain, Qt::LeftButton);

        QVERIFY(!enabledWhileRunning);
        QVERIFY(historyUsable);
        QVERIFY(sendAgain->isEnabled());
        // Sent again byte for byte, although the new exchange gets the next trace number.
        QCOMPARE(m_control->LastRequest(), request);
        QCOMPARE(history->Model().rowCount(), 2);
        QCOMPARE(history->Model().EntryAt(0).traceNumber, number + 1);
        // The selection moves from the old exchange to the new one at the top.
        QCOMPARE(history->Selected(), &history->Model().EntryAt(0));
        QCOMPARE(Window().GetDlgItemText(IDC_TEXT_RESPONSE), std::string("APPROVED AGAIN"));
        QCOMPARE(Window().GetDlgItemText(IDC_REFERENCE_NO), std::string("222"));
        QCOMPARE(Window().geometry(), geometry);
        QCOMPARE(Window().Content()->size(), content);
    }

    // A modal dialog of the main window holds every command, Send Again too: its button is
    // greyed while the dialog is up, a click on it sends nothing, and it works again after.
    void sendAgainWaitsForAModalDialog_data() {
        QTest::addColumn<bool>("about");
        QTest::newRow("About box") << true;
        QTest::newRow("Accept Terms prompt") << false;
    }

    void sendAgainWaitsForAModalDialog() {
        QFETCH(bool, about);
        m_control->PushReply(Reply("Approved", "APPROVED", "111"));
        Press(IDC_AUTHORIZATION);
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        history->SelectRow(0);
        auto* sendAgain = Find<QPushButton>(history, "sendAgainPushButton");
        QVERIFY(sendAgain->isEnabled());
        // The control's instance count stands in for requests sent: it must be the same after the
        // dialog has closed.
        const int sent = m_control->InstancesCreated();

        // Each starts with the value that fails its check below, so a dialog that never opened
        // cannot pass.
        bool opened = false;
        bool enabledUnder = true;
        int rowsUnder = -1;
        WhileModal([&](QWidget*) {
            opened = true;
            enabledUnder = sendAgain->isEnabled();
            // Given to the button directly, so the dialog's modality does not stop it; the
            // button's own disabled state has to.
            QTest::mouseClick(sendAgain, Qt::LeftButton);
            rowsUnder = history->Model().rowCount();
        });
        if (about) {
            // The main window's menu, its About item chosen with the keys.
            QTimer::singleShot(0, [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu != nullptr);
                for (QAction* action : menu->actions()) {
                    // Found by its text, so its place in the menu does not matter here.
                    if (action->text() == Text(kAboutMenuItem)) menu->setActiveAction(action);
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    Window().mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&Window(), &event);
        } else {
            Press(IDC_ACCEPT_TERMS);  // cancelled by the Escape: no request either
        }

        QVERIFY(opened);
        QVERIFY(!enabledUnder);
        QCOMPARE(rowsUnder, 1);
        QCOMPARE(m_control->InstancesCreated(), sent);
        QVERIFY(sendAgain->isEnabled());
        // The same click that did nothing under the dialog now adds a row. No reply is queued for
        // it; the row count is all that matters.
        QTest::mouseClick(sendAgain, Qt::LeftButton);
        QCOMPARE(history->Model().rowCount(), 2);
    }

    void copyAndSaveTakeTheExactBytes() {
        m_control->PushReply(Reply("Approved", "APPROVED", "111"));
        Press(IDC_AUTHORIZATION);
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        history->SelectRow(0);
        // Selected() is null without a selection, so the row is selected first. The reference
        // points into the history, and no command runs while it is in use.
        const HistoryEntry& entry = *history->Selected();

        QTest::mouseClick(Find<QPushButton>(history, "copyReplyPushButton"), Qt::LeftButton);
        // An exact comparison, so the reply's tabs and CR LF line ends must survive the copy.
        QCOMPARE(QApplication::clipboard()->text(), Text(entry.reply));
        QTest::mouseClick(Find<QPushButton>(history, "copyRequestPushButton"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), Text(entry.request));

        TempDir folder;
        // Takes the place of the folder dialog, which would block the click. The lambda holds
        // `folder` by reference, so the directory must outlive the Save below.
        history->SetFolderChooser(
            [&folder](QWidget*) { return QString::fromStdString(folder.Path().string()); });
        QTest::mouseClick(Find<QPushButton>(history, "savePushButton"), Qt::LeftButton);
        const auto [requestName, replyName] = ExchangeFileNames(entry);
        QCOMPARE(folder.Read(requestName), entry.request);
        QCOMPARE(folder.Read(replyName), entry.reply);
    }

    // A 10 MB reply is listed whole but shown only up to the printer's limit, with a note.
    void aTenMegabyteReplyIsShownCut() {
        // Each Line element takes 36 bytes, so reaching 10,485,760 bytes needs about 291,000
        // lines, more than the view will show.
        std::string huge = "<RStream>";
        while (huge.size() < 10u * 1024 * 1024) huge += "<Line>....VISA SALE  $12.34</Line>\r\n";
        huge += "</RStream>";
        m_control->PushReply(huge);
        Press(IDC_SERVER_VERSION);
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        history->SelectRow(0);
        // The stored reply is whole; only the view is cut.
        QCOMPARE(history->Selected()->reply.size(), huge.size());
        const QTextDocument* reply = history->ReplyView()->document();
        // The extra block is the note itself, which comes last.
        QVERIFY(reply->blockCount() <= static_cast<int>(kPrettyLineLimit) + 1);
        QVERIFY2(reply->lastBlock().text().startsWith(QStringLiteral("  Cut: 262,1")),
                 qPrintable(reply->lastBlock().text()));
        // Copy takes the stored reply, not the cut view. The text is plain ASCII, so bytes and
        // UTF-16 units can be compared by count.
        QTest::mouseClick(Find<QPushButton>(history, "copyReplyPushButton"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text().size(), static_cast<qsizetype>(huge.size()));
    }

    // A short session as a tester runs it, for the README's picture.
    void screenshot() {
        Window().SetDlgItemText(IDC_AMOUNT, "12.34");
        m_control->PushReply(Reply("Success", "Ticket started", "1"));
        Press(IDC_BEGIN_TICKET);
        m_control->PushReply(Reply("Approved", "APPROVED", "0001000001"));
        Press(IDC_AUTHORIZATION);
        m_control->PushReply(Reply("Declined", "DECLINED", "0001000002"));
        Press(IDC_AUTHORIZATION);
        m_control->PushReply(Reply("Success", "Ticket ended", "1"));
        Press(IDC_END_TICKET);
        HistoryWindow* history = OpenHistory();
        QVERIFY(history != nullptr);
        // Row 0 is End Ticket; row 1 is the declined Authorization, shown marked against the
        // approved one before it.
        history->SelectRow(1);
        QVERIFY(history->grab().save(ArtifactPath(QStringLiteral("exchange-history.png"))));
    }
};

QTEST_MAIN(HistoryGuiTest)
#include "HistoryGuiTest.moc"
