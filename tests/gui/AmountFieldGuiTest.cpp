// The amount fields on real Qt widgets, offscreen: keys enter digits from the right the
// cash-register way, and every other road into the field (key shortcuts, an input method, the
// context menu, a drop) has the effect of the digits and Backspaces it stands for, or none.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QtTest>
#include <functional>
#include <memory>

#include "QtConsole.h"
#include "app/ConsoleDlg.h"
#include "gui/AmountLineEdit.h"
#include "gui/ConsoleWindow.h"
#include "window/ControlIds.h"

namespace {

// The clipboard before each road; a paste of it types the digits 4 and 5.
const QString kClipboard = QStringLiteral("4x5");

void Key(AmountLineEdit* field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(field, key, modifiers);
}

// The text arrives as one finished commit with no key events, so the field cannot rely on its key
// handling to filter it.
void Commit(AmountLineEdit* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

// A right click through the window, as the window system delivers it, and then the entry of
// that name in the context menu it opens.
void FromMenu(AmountLineEdit* field, const QString& entry) {
    // The click is sent to the native window, so its position has to be in window coordinates;
    // mapTo turns the centre of the field into those. From there Qt itself finds the widget and
    // raises the context menu event.
    QWidget* window = field->window();
    const QPoint at = field->mapTo(window, field->rect().center());
    const bool selectedBefore = field->hasSelectedText();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(field->hasSelectedText(), selectedBefore);  // the click keeps the selection
    // The menu is looked up as a child of the field. QVERIFY and QCOMPARE return only from this
    // helper when they fail: the failure is recorded, but the calling row still goes on.
    auto* menu = field->findChild<QMenu*>();
    QVERIFY(menu != nullptr && menu->isVisible());
    for (QAction* action : menu->actions()) {
        if (action->objectName() == entry) action->trigger();  // whether enabled or not
    }
    // An action triggered from code does not close the popup it sits in, so the menu is closed
    // here before the row sends more input or opens another one.
    menu->close();
}

// The drop point lies two pixels from the left edge, before the first digit. Since "4x5" dropped
// on "1.23" must give "123.45", the digits have to go to the right end, not to where they were
// dropped. The enter event comes first, because a drop is only delivered to a widget that has
// accepted the drag.
void Drop(AmountLineEdit* field, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at(2, field->height() / 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);  // the source keeps its text
}

struct Road {
    const char* name;
    bool selected;  // the whole amount selected first, as focus from the keyboard selects it
    std::function<void(AmountLineEdit*)> take;
    QString shows;      // starting from "1.23"
    QString clipboard;  // afterwards
};

// The expected texts follow from counting in cents. A digit moves the amount one place left: 123
// and a 4 give 1234, shown as 12.34. A Backspace drops the last digit: 123 becomes 12, shown as
// 0.12. Pasting "4x5" skips the x and types 4 and 5, giving 123.45. With the whole amount selected
// the first digit starts from nothing, so the same paste gives 0.45 and a Backspace gives 0.00.
const Road kRoads[] = {
    {"digit key", false, [](auto* f) { Key(f, Qt::Key_4); }, "12.34", kClipboard},
    {"keypad digit", false, [](auto* f) { Key(f, Qt::Key_4, Qt::KeypadModifier); }, "12.34",
     kClipboard},
    {"letters, point and minus", false, [](auto* f) { QTest::keyClicks(f, QStringLiteral("a.-")); },
     "1.23", kClipboard},
    {"Backspace", false, [](auto* f) { Key(f, Qt::Key_Backspace); }, "0.12", kClipboard},
    {"Backspace on the selected amount", true, [](auto* f) { Key(f, Qt::Key_Backspace); }, "0.00",
     kClipboard},
    {"Delete", false, [](auto* f) { Key(f, Qt::Key_Delete); }, "0.12", kClipboard},
    {"Ctrl+Backspace", false, [](auto* f) { Key(f, Qt::Key_Backspace, Qt::ControlModifier); },
     "0.12", kClipboard},
    {"Ctrl+Delete", false, [](auto* f) { Key(f, Qt::Key_Delete, Qt::ControlModifier); }, "0.12",
     kClipboard},
    {"Shift+Delete on the selected amount", true,
     [](auto* f) { Key(f, Qt::Key_Delete, Qt::ShiftModifier); }, "0.00", kClipboard},
    {"Ctrl+V", false, [](auto* f) { Key(f, Qt::Key_V, Qt::ControlModifier); }, "123.45",
     kClipboard},
    {"Shift+Insert on the selected amount", true,
     [](auto* f) { Key(f, Qt::Key_Insert, Qt::ShiftModifier); }, "0.45", kClipboard},
    {"Ctrl+A, then Backspace", false,
     [](auto* f) {
         // Ctrl+A is expected to select nothing: the Backspace after it takes one digit and leaves
         // 0.12, where a selected amount would have gone to 0.00.
         Key(f, Qt::Key_A, Qt::ControlModifier);
         Key(f, Qt::Key_Backspace);
     },
     "0.12", kClipboard},
    {"Ctrl+X on the selected amount", true, [](auto* f) { Key(f, Qt::Key_X, Qt::ControlModifier); },
     "0.00", "1.23"},
    {"Ctrl+X without a selection", false, [](auto* f) { Key(f, Qt::Key_X, Qt::ControlModifier); },
     "1.23", kClipboard},
    {"Ctrl+Insert on the selected amount", true,
     [](auto* f) { Key(f, Qt::Key_Insert, Qt::ControlModifier); }, "1.23", "1.23"},
    {"Ctrl+Z and Ctrl+Y after a digit", false,
     [](auto* f) {
         // Neither shortcut may bring back an earlier text, so the typed 4 stays. The menu row
         // further down asks for Undo alone, which would show 1.23 if it worked.
         Key(f, Qt::Key_4);
         Key(f, Qt::Key_Z, Qt::ControlModifier);
         Key(f, Qt::Key_Y, Qt::ControlModifier);
     },
     "12.34", kClipboard},
    {"input method commits letters", false, [](auto* f) { Commit(f, QStringLiteral("abc")); },
     "1.23", kClipboard},
    {"input method commits digits", false, [](auto* f) { Commit(f, QStringLiteral("4x5")); },
     "123.45", kClipboard},
    {"menu Paste on the selected amount", true,
     [](auto* f) { FromMenu(f, QStringLiteral("edit-paste")); }, "0.45", kClipboard},
    {"menu Cut on the selected amount", true,
     [](auto* f) { FromMenu(f, QStringLiteral("edit-cut")); }, "0.00", "1.23"},
    {"menu Delete on the selected amount", true,
     [](auto* f) { FromMenu(f, QStringLiteral("edit-delete")); }, "0.00", kClipboard},
    {"menu Undo after a digit", false,
     [](auto* f) {
         Key(f, Qt::Key_4);
         FromMenu(f, QStringLiteral("edit-undo"));
     },
     "12.34", kClipboard},
    {"menu Redo after Backspace and Undo", false,
     [](auto* f) {
         // The Backspace gives 0.12, and neither menu entry may move away from it; a working Undo
         // would bring back 1.23 in between.
         Key(f, Qt::Key_Backspace);
         FromMenu(f, QStringLiteral("edit-undo"));
         FromMenu(f, QStringLiteral("edit-redo"));
     },
     "0.12", kClipboard},
    {"drop", false, [](auto* f) { Drop(f, QStringLiteral("4x5")); }, "123.45", kClipboard},
    // Only what the operator does is filtered, never what the program sets.
    {"text set from code", false, [](auto* f) { f->setText(QStringLiteral("abc")); }, "a.bc",
     kClipboard},
};

}  // namespace

// QTest calls each private slot as a test, with init before and cleanup after it, and once per row
// where a slot of the same name ending in _data supplies rows. No amount, selection or caret
// position carries over, as each run gets a new console.
class AmountFieldGuiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtConsole> m_console;

    // The cast gives null for a control of another class, and the tests use the result unchecked,
    // so the id must be that of an amount field.
    AmountLineEdit* Amount(int id) {
        return qobject_cast<AmountLineEdit*>(m_console->Window().Control(id));
    }

private slots:
    void init() {
        m_console = std::make_unique<QtConsole>();
        QVERIFY(m_console->Opened());
    }

    // Destroying the console here means the old window is gone before init builds the next;
    // assigning over it would build the new one first.
    void cleanup() { m_console.reset(); }

    // A row carries only its index into kRoads, which spares registering Road as a Qt meta type.
    // The cast to int matters, because QFETCH must ask for the same type as the column.
    void everyRoadStandsForDigitsOrBackspace_data() {
        QTest::addColumn<int>("road");
        for (std::size_t i = 0; i < std::size(kRoads); ++i) {
            QTest::newRow(kRoads[i].name) << static_cast<int>(i);
        }
    }

    void everyRoadStandsForDigitsOrBackspace() {
        QFETCH(int, road);
        const Road& r = kRoads[road];
        AmountLineEdit* field = Amount(IDC_AMOUNT);
        m_console->Window().SetDlgItemText(IDC_AMOUNT, "1.23");
        // This focus reason is not the keyboard's, so the selection is left to the next line.
        // Focus comes first, since gaining it could change a selection made earlier. The clipboard
        // is set afresh for each row because the cut and copy rows leave "1.23" in it.
        field->setFocus(Qt::OtherFocusReason);
        if (r.selected) field->selectAll();
        QGuiApplication::clipboard()->setText(kClipboard);

        r.take(field);

        QCOMPARE(field->text(), r.shows);
        // The dialog's own field object must hold the same text as the widget, or the program
        // would work with another amount than the operator sees.
        QCOMPARE(QString::fromStdString(m_console->Dlg().AmountField(IDC_AMOUNT)->GetAmountText()),
                 r.shows);
        QCOMPARE(QGuiApplication::clipboard()->text(), r.clipboard);
        // With no selection left, the caret must stand after the last digit, where the next one
        // enters. Rows that keep the amount selected, such as the copy, are exempt.
        if (!field->hasSelectedText()) {
            QCOMPARE(field->cursorPosition(), static_cast<int>(field->text().size()));
        }
    }

    void typedDigitsEnterFromTheRight() {
        AmountLineEdit* amount = Amount(IDC_TIP_AMOUNT);
        // A disabled widget takes neither focus nor keys, so the field is enabled first.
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
        QCOMPARE(m_console->Dlg().AmountField(IDC_TIP_AMOUNT)->GetAmountText(), "1.25");

        QTest::keyClick(amount, Qt::Key_Delete);  // Delete is Backspace
        QCOMPARE(amount->text(), QStringLiteral("0.12"));
        QTest::keyClick(amount, Qt::Key_Backspace);
        QCOMPARE(amount->text(), QStringLiteral("0.01"));

        // The text "0.01" has four characters, so position 4 is its end. Movement keys must not
        // shift the caret, and Insert must not change how later digits enter.
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Right, Qt::Key_End, Qt::Key_Period,
                            Qt::Key_Minus, Qt::Key_A, Qt::Key_Insert}) {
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
        // The field starts at 1.00, or 100 cents, so the digits 3, 4 and 5 make 100345, shown as
        // 1003.45.
        QTest::keyClicks(amount, QStringLiteral("345"));
        QCOMPARE(amount->text(), QStringLiteral("1003.45"));
        // One event stands for three repeats: the last argument is the count. All three digits
        // must go, taking 100345 back to 100; handling it as a single press would leave 10.03.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true, 3);
        QApplication::sendEvent(amount, &repeat);
        QCOMPARE(amount->text(), QStringLiteral("1.00"));
    }

    void clickLeavesTheCaretAtTheEnd() {
        AmountLineEdit* amount = Amount(IDC_AMOUNT);
        // Three pixels from the left edge is before the first digit, where a plain line edit would
        // put the caret. The 9 typed afterwards turns 1.00 into 10.09, so it entered at the end.
        QTest::mouseClick(amount, Qt::LeftButton, Qt::NoModifier, QPoint(3, amount->height() / 2));
        QCOMPARE(amount->cursorPosition(), static_cast<int>(amount->text().size()));
        QVERIFY(!amount->hasSelectedText());
        QTest::keyClick(amount, Qt::Key_9);
        QCOMPARE(amount->text(), QStringLiteral("10.09"));
    }

    void keyboardFocusSelectsTheWholeAmount() {
        AmountLineEdit* amount = Amount(IDC_AMOUNT);
        // Focus is first put on the preceding widget, so that the field really gains it with the
        // Tab reason; setting focus on a field that already has it sends no focus event. The 5
        // then replaces the selected amount and gives 0.05.
        QWidget* before = m_console->Window().Control(IDC_AMOUNT)->previousInFocusChain();
        before->setFocus(Qt::OtherFocusReason);
        amount->setFocus(Qt::TabFocusReason);
        QVERIFY(amount->hasSelectedText());
        QTest::keyClick(amount, Qt::Key_5);
        QCOMPARE(amount->text(), QStringLiteral("0.05"));
    }

    void tenthCharacterIsRefused() {
        AmountLineEdit* amount = Amount(IDC_AMOUNT);
        amount->setFocus(Qt::OtherFocusReason);
        // Six digits, the point and two decimals make nine characters. Another digit would need a
        // tenth, so the key must change neither the widget nor the dialog's field.
        amount->setText(QStringLiteral("123456.78"));
        amount->setCursorPosition(9);
        QTest::keyClick(amount, Qt::Key_4);
        QCOMPARE(amount->text(), QStringLiteral("123456.78"));
        QCOMPARE(m_console->Dlg().AmountField(IDC_AMOUNT)->GetAmountText(), "123456.78");
    }
};

QTEST_MAIN(AmountFieldGuiTest)
#include "AmountFieldGuiTest.moc"
