/*
 * Puts the console's main window on screen with Qt and gives the logic, a CConsoleDlg, access to
 * its controls by number. The constructor builds the widgets from the frame and control tables;
 * Attach then connects the logic, and until that is done user commands are dropped. Clicks, Enter
 * and Escape travel to the logic through SendCommand, while the logic reads and changes the window
 * through the ID-based methods. Closing is also the logic's decision: it calls EndDialog, which
 * finishes the dialog. Table texts are converted with FromUtf8, the logic's strings with FromLocal
 * and ToLocal.
 */
#include "gui/ConsoleWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "app/ConsoleDlg.h"
#include "gui/AboutDialog.h"
#include "gui/AmountLineEdit.h"
#include "gui/AppIcon.h"
#include "gui/DialogUnits.h"
#include "gui/HistoryWindow.h"
#include "gui/PleaseWaitWindow.h"
#include "gui/PromptDialogs.h"
#include "gui/ReceiptDialog.h"
#include "gui/ValueLabel.h"
#include "gui/WidgetText.h"
#include "platform/Process.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

// Object names end with the widget's class and carry the control ID, so tests and
// accessibility tools find every control by its number.
QString ObjectName(int id, const char* kind) {
    // The first arg fills %1 and the second %2, so ID 1201 with "LineEdit" gives
    // "control1201LineEdit".
    return QStringLiteral("control%1%2").arg(id).arg(QLatin1String(kind));
}

// Creates the widget for one table row as a child of the parent, sets up what is particular to its
// kind, then applies the number, accessible name and starting state common to all kinds. Placing
// it in a layout is left to BuildControls. A new ControlKind needs a case here, since the lines
// after the switch use the pointer without a null check.
QWidget* MakeControl(const ControlSpec& spec, QWidget* parent, const DialogBaseUnits& units) {
    QWidget* widget = nullptr;
    switch (spec.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(FromUtf8(spec.text), parent);
            button->setObjectName(ObjectName(spec.id, "PushButton"));
            widget = button;
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(FromUtf8(spec.text), parent);
            box->setObjectName(ObjectName(spec.id, "CheckBox"));
            widget = box;
            break;
        }
        case ControlKind::DropDownList: {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(ObjectName(spec.id, "ComboBox"));
            for (std::string_view item : ComboItems(spec.id)) combo->addItem(FromUtf8(item));
            // Adding the first item to an empty combo box selects it, so the selection is cleared
            // afterwards to start with none.
            combo->setCurrentIndex(-1);
            combo->setMaxVisibleItems(10);
            widget = combo;
            break;
        }
        case ControlKind::Edit:
        case ControlKind::DigitsEdit: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(ObjectName(spec.id, "LineEdit"));
            edit->setMaxLength(std::numeric_limits<int>::max());  // fields have no length limit
            edit->setMinimumWidth(DluToPixelsX(units, 40));
            if (spec.kind == ControlKind::DigitsEdit) {
                edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The pattern also matches an empty field. The validator restrains what the user
                // enters, not text set from code. setValidator does not take ownership, so the
                // edit is given as its parent.
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), edit));
            }
            widget = edit;
            break;
        }
        case ControlKind::MultiLineEdit: {
            auto* edit = new QPlainTextEdit(parent);
            edit->setObjectName(ObjectName(spec.id, "PlainTextEdit"));
            // Without this, Tab would insert a tab character and keyboard users could not leave
            // the field with it.
            edit->setTabChangesFocus(true);
            edit->setFixedHeight(DluToPixelsY(units, 40));
            widget = edit;
            break;
        }
        case ControlKind::AmountEdit: {
            auto* edit = new AmountLineEdit(parent);
            edit->setObjectName(ObjectName(spec.id, "AmountLineEdit"));
            edit->setMinimumWidth(DluToPixelsX(units, 44));
            // Made in the fixed-pitch font, showing its starting amount, both of which its
            // logic then finds in place.
            edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            // No logic is bound yet, so this change of text does not run OnUpdate.
            edit->setText(FromLocal(CAmountEdit::ShownAmount(spec.startingAmount)));
            widget = edit;
            break;
        }
        case ControlKind::Static:
        case ControlKind::SunkenStatic: {
            auto* label = new ValueLabel(FromUtf8(spec.text), parent);
            label->setObjectName(ObjectName(spec.id, "Label"));
            if (spec.kind == ControlKind::SunkenStatic) {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setFixedSize(DluToPixelsX(units, kTextResponseWidthDlu),
                                    DluToPixelsY(units, kTextResponseHeightDlu));
            }
            widget = label;
            break;
        }
        case ControlKind::ReportList: {
            auto* table = new QTableWidget(parent);
            table->setObjectName(ObjectName(spec.id, "TableWidget"));
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->verticalHeader()->hide();
            // Rows as tall as a report-view list's: one line of text and a little air, so a
            // request's reports fit without scrolling.
            table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
            // The last column's width therefore follows the table's, which is why AppendRow never
            // sets it.
            table->horizontalHeader()->setStretchLastSection(true);
            table->setWordWrap(false);
            widget = table;
            break;
        }
    }
    widget->setProperty("controlId", spec.id);
    if (!spec.accessibleName.empty()) widget->setAccessibleName(FromUtf8(spec.accessibleName));
    widget->setEnabled((spec.flags & kDisabled) == 0);
    // Only hiding is done explicitly. The other controls appear along with their parent, while a
    // control hidden here stays hidden until ShowDlgItem shows it.
    if (spec.flags & kHidden) widget->setVisible(false);
    return widget;
}

}  // namespace

ConsoleWindow::ConsoleWindow(QWidget* parent)
    : QDialog(parent), m_handle(platform::NewWindowHandle()) {
    setObjectName(QStringLiteral("consoleDialog"));
    setWindowTitle(FromUtf8(kConsoleCaption));
    setWindowIcon(ConsoleIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    BuildControls();

    // Both shortcuts look at m_dlg when the key is pressed, so they can be made before a logic is
    // attached and do nothing until then.
    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, [this] {
        if (m_dlg != nullptr) m_dlg->OnSysCommand(IDM_ABOUTBOX, 0);
    });
    auto* history = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(history, &QShortcut::activated, this, &ConsoleWindow::ShowHistory);
}

ConsoleWindow::~ConsoleWindow() = default;

// Attaching the same logic again keeps the history window, while another logic or nullptr deletes
// it.
void ConsoleWindow::Attach(CConsoleDlg* dlg) {
    // The history window shows the logic's history: it goes with the logic it was made for.
    if (dlg != m_dlg) delete m_historyWindow.data();
    m_dlg = dlg;
}

// The history window is made on first use and kept for later calls. Row 0 is selected only when it
// is made, so reopening it does not reset the selection from here.
void ConsoleWindow::ShowHistory() {
    if (m_dlg == nullptr) return;
    if (m_historyWindow == nullptr) {
        m_historyWindow = new HistoryWindow(m_dlg->HistoryDlg(), this);
        m_historyWindow->SelectRow(0);
    }
    m_historyWindow->show();
    // Showing does nothing for a window that is already open, so raising and activating bring it
    // in front of the others.
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

// Works in three passes whose order matters: the frames first, since each control looks up its
// grid by frame number; then the controls with their captions; and last the column stretches,
// which need the final column count of each grid. Sizes are dialog units converted with the
// window's font, so the font has to be set before this runs.
void ConsoleWindow::BuildControls() {
    const DialogBaseUnits units = BaseUnitsFor(font());
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("consoleContentWidget"));
    m_content->setFixedSize(DluToPixelsX(units, kConsoleWidthDlu),
                            DluToPixelsY(units, kConsoleHeightDlu));

    auto* columns = new QHBoxLayout(m_content);
    QVBoxLayout* column[2] = {new QVBoxLayout, new QVBoxLayout};
    // The stretch factors share the width about 3 to 2, so 500 spare pixels would go roughly 300
    // to the left column and 200 to the right.
    columns->addLayout(column[0], 3);
    columns->addLayout(column[1], 2);

    QHash<int, QGridLayout*> grids;
    for (const FrameSpec& frame : ConsoleFrames()) {
        QWidget* box =
            frame.boxed ? new QGroupBox(FromUtf8(frame.title), m_content) : new QWidget(m_content);
        box->setObjectName(QStringLiteral("frame%1%2")
                               .arg(static_cast<int>(frame.frame))
                               .arg(frame.boxed ? QStringLiteral("GroupBox")
                                                : QStringLiteral("Widget")));
        auto* grid = new QGridLayout(box);
        if (!frame.boxed) grid->setContentsMargins(0, 0, 0, 0);
        grids.insert(static_cast<int>(frame.frame), grid);
        // Spare height in this frame's column goes to it ahead of the other frames, whose stretch
        // factor is 0.
        const bool stretch = frame.frame == Frame::Progress;
        column[frame.column]->addWidget(box, stretch ? 1 : 0);
    }
    column[0]->addStretch(1);

    for (const ControlSpec& spec : ConsoleControls()) {
        // The frame of each control has to be listed in ConsoleFrames: for any other, value()
        // returns a null grid, which the next line would dereference.
        QGridLayout* grid = grids.value(static_cast<int>(spec.frame));
        QWidget* parent = grid->parentWidget();
        QWidget* control = MakeControl(spec, parent, units);
        // A check box is as wide as its box and caption, which is where it takes a click.
        grid->addWidget(control, spec.cell.row, spec.cell.col, 1, spec.cell.colSpan,
                        spec.kind == ControlKind::CheckBox ? Qt::AlignLeft | Qt::AlignVCenter
                                                           : Qt::Alignment());
        m_controls.insert(spec.id, control);
        if (!spec.label.empty()) {
            auto* label = new QLabel(FromUtf8(spec.label), parent);
            label->setObjectName(QStringLiteral("label%1Label").arg(spec.id));
            // With a buddy set, a mnemonic in the caption moves the focus to the control it names.
            label->setBuddy(control);
            grid->addWidget(label, spec.labelCell.row, spec.labelCell.col, 1,
                            spec.labelCell.colSpan);
            m_labels.insert(spec.id, label);
            // A display is named by its caption, since what it shows is its value.
            if (qobject_cast<ValueLabel*>(control) != nullptr ||
                spec.kind == ControlKind::ReportList) {
                // Replaces the accessible name MakeControl may have taken from the table.
                control->setAccessibleName(label->text().trimmed());
            }
        }
        // Push buttons and check boxes both derive from QAbstractButton, so a click on either
        // becomes a command. The ID is copied because the lambda outlives the loop's reference to
        // the table row. A check box has already changed its state when clicked is emitted, so the
        // logic reads the new one.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const int id = spec.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { SendCommand(id); });
        }
        if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
            // A QPlainTextEdit handles Enter itself, so the key would not reach keyPressEvent
            // below; the filter is given a callback that sends the same IDOK.
            new EnterIsOkFilter(text, [this] { SendCommand(IDOK); });
        }
    }

    for (const FrameSpec& frame : ConsoleFrames()) {
        QGridLayout* grid = grids.value(static_cast<int>(frame.frame));
        // In a frame of labelled fields, captions and fields alternate, so only the odd columns
        // stretch: with four columns these are 1 and 3. In other frames each column stretches
        // alike.
        const int step = frame.labelledFields ? 2 : 1;
        for (int c = frame.labelledFields ? 1 : 0; c < grid->columnCount(); c += step) {
            grid->setColumnStretch(c, 1);
        }
    }

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("consoleScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the content, which was created without a parent. The
    // content keeps its fixed size, so a smaller window scrolls it instead of squeezing the
    // controls.
    scroll->setWidget(m_content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    resize(m_content->size());
}

void ConsoleWindow::SendCommand(int id) {
    if (m_dlg != nullptr) m_dlg->OnCommand(id);
}

std::string ConsoleWindow::GetDlgItemText(int id) const { return WidgetText(Control(id)); }

void ConsoleWindow::SetDlgItemText(int id, const std::string& text) {
    SetWidgetText(Control(id), text);
}

// The cast gives null for a null pointer as well as for a widget of another class. The accessors
// below rely on this: getters then return a neutral value and setters do nothing.
bool ConsoleWindow::IsDlgButtonChecked(int id) const {
    auto* box = qobject_cast<QCheckBox*>(Control(id));
    return box != nullptr && box->isChecked();
}

void ConsoleWindow::CheckDlgButton(int id, bool checked) {
    // Setting the state from code does not emit clicked, so no command goes back to the logic.
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) box->setChecked(checked);
}

bool ConsoleWindow::IsDlgItemEnabled(int id) const {
    QWidget* w = Control(id);
    // A widget inside a disabled window counts as disabled too, so this returns false for the
    // controls while EnableWindow(false) is in force, whatever EnableDlgItem set.
    return w != nullptr && w->isEnabled();
}

void ConsoleWindow::EnableDlgItem(int id, bool enable) {
    if (QWidget* w = Control(id)) w->setEnabled(enable);
}

bool ConsoleWindow::IsDlgItemVisible(int id) const {
    QWidget* w = Control(id);
    // Asks for the control's own state; isVisible would also be false whenever the window itself
    // is not on screen.
    return w != nullptr && !w->isHidden();
}

int ConsoleWindow::GetCurSel(int id) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    // A result of -1 stands both for no selection and for a control that is not a combo box.
    return combo != nullptr ? combo->currentIndex() : -1;
}

void ConsoleWindow::SetCurSel(int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (combo == nullptr) return;
    // An index out of range clears the selection: with five items, 4 selects the last one and 5
    // gives -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int ConsoleWindow::GetItemCount(int id) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo != nullptr ? combo->count() : 0;
}

std::string ConsoleWindow::GetItemText(int id, int index) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo != nullptr ? ToLocal(combo->itemText(index)) : std::string();
}

namespace {

// A column's first width and the widest it grows to, kept with its heading.
constexpr int kFirstWidthRole = Qt::UserRole;
constexpr int kMaxWidthRole = Qt::UserRole + 1;

}  // namespace

// Adds the columns after those already there, so a second call extends the list and does not
// replace its headings. The first and widest widths are stored in each heading for DeleteAllRows
// and AppendRow to use.
void ConsoleWindow::SetupReportList(int id, const std::vector<ListColumn>& columns) {
    auto* table = qobject_cast<QTableWidget*>(Control(id));
    if (table == nullptr) return;
    table->setShowGrid(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    const DialogBaseUnits units = BaseUnitsFor(table->font());
    const int first = table->columnCount();
    table->setColumnCount(first + static_cast<int>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = first + static_cast<int>(i);
        auto* header = new QTableWidgetItem(FromLocal(columns[i].heading));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The heading has to be in place before the width is worked out, because sectionSizeHint
        // measures it.
        table->setHorizontalHeaderItem(column, header);
        // The template's width in this font, and never less than the heading needs.
        const int width = std::max(TemplatePixelsToPixels(units, columns[i].widthPx),
                                   table->horizontalHeader()->sectionSizeHint(column));
        header->setData(kFirstWidthRole, width);
        // The bound is never below the first width. If the heading needs 80 pixels and the
        // converted maximum is only 60, both widths become 80.
        header->setData(kMaxWidthRole,
                        std::max(width, TemplatePixelsToPixels(units, columns[i].maxWidthPx)));
        table->setColumnWidth(column, width);
    }
}

std::vector<ListColumn> ConsoleWindow::GetListColumns(int id) const {
    std::vector<ListColumn> columns;
    if (auto* table = qobject_cast<QTableWidget*>(Control(id))) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QTableWidgetItem* header = table->horizontalHeaderItem(c);
            // These are the widths on screen at the moment, in pixels, not the template values
            // given to SetupReportList. A column without a heading item is reported with an empty
            // heading and a maximum of 0.
            columns.push_back({header ? ToLocal(header->text()) : std::string(),
                               table->columnWidth(c),
                               header ? header->data(kMaxWidthRole).toInt() : 0});
        }
    }
    return columns;
}

void ConsoleWindow::DeleteAllRows(int id) {
    auto* table = qobject_cast<QTableWidget*>(Control(id));
    if (table == nullptr) return;
    table->setUpdatesEnabled(false);
    // Removes the rows but keeps the headings, whose stored first widths then undo the widening
    // done by AppendRow.
    table->setRowCount(0);
    for (int c = 0; c < table->columnCount(); ++c) {
        if (QTableWidgetItem* header = table->horizontalHeaderItem(c)) {
            table->setColumnWidth(c, header->data(kFirstWidthRole).toInt());
        }
    }
    // Updates are on after this call even if SetListRedraw had switched them off before it.
    table->setUpdatesEnabled(true);
}

void ConsoleWindow::AppendRow(int id, const std::vector<std::string>& cells) {
    auto* table = qobject_cast<QTableWidget*>(Control(id));
    if (table == nullptr) return;
    const int row = table->rowCount();
    table->insertRow(row);
    // Each column but the last widens to the widest text it was given, up to its bound, so a
    // time or a pad state is never cut and one long text does not crowd out the others; the
    // last takes the rest of the width. What does not fit is elided, whole in the tooltip.
    const int margins =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) +
        (table->showGrid() ? 1 : 0);
    // Cells beyond the last column are dropped. With fewer cells than columns the remaining
    // positions get no item, and GetRowText returns an empty string for them.
    for (int c = 0; c < table->columnCount() && c < static_cast<int>(cells.size()); ++c) {
        const QString text = FromLocal(cells[static_cast<size_t>(c)]);
        auto* item = new QTableWidgetItem(text);
        item->setToolTip(text);  // the whole text of a cell cut at the list's edge
        table->setItem(row, c, item);
        QTableWidgetItem* header = table->horizontalHeaderItem(c);
        if (c + 1 == table->columnCount() || header == nullptr) continue;
        // With a style margin of 2 and the grid shown, margins is 2 * 3 + 1 = 7. A text 90 pixels
        // wide then needs 97; under a bound of 80 it gets 80, and a column now at 60 widens to
        // that.
        const int needed = std::min(table->fontMetrics().horizontalAdvance(text) + margins,
                                    header->data(kMaxWidthRole).toInt());
        // Widths only grow here, so a short text does not narrow a column that an earlier row
        // widened.
        if (needed > table->columnWidth(c)) table->setColumnWidth(c, needed);
    }
}

void ConsoleWindow::SetListRedraw(int id, bool redraw) {
    // Switching updates on again schedules the one repaint of everything changed meanwhile.
    if (auto* table = qobject_cast<QTableWidget*>(Control(id))) table->setUpdatesEnabled(redraw);
}

void ConsoleWindow::EnsureRowVisible(int id, int row) {
    auto* table = qobject_cast<QTableWidget*>(Control(id));
    if (table == nullptr || row < 0 || row >= table->rowCount()) return;
    // The scroll range learns of a new row only at the next layout; lay out now so the
    // scroll can reach it.
    table->doItemsLayout();
    table->scrollTo(table->model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

int ConsoleWindow::GetRowCount(int id) const {
    auto* table = qobject_cast<QTableWidget*>(Control(id));
    return table != nullptr ? table->rowCount() : 0;
}

std::string ConsoleWindow::GetRowText(int id, int row, int column) const {
    auto* table = qobject_cast<QTableWidget*>(Control(id));
    // The item is null for a position outside the table and for a cell that was never filled; both
    // read as empty text.
    QTableWidgetItem* item = table != nullptr ? table->item(row, column) : nullptr;
    return item != nullptr ? ToLocal(item->text()) : std::string();
}

void ConsoleWindow::SetFixedPitchFont(int id) {
    if (QWidget* w = Control(id)) w->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void ConsoleWindow::SubclassAmountEdit(int id, CAmountEdit& edit) {
    // Bind keeps a pointer to the logic and attaches the control to it, so from here on each
    // change of the field's text runs its OnUpdate.
    if (auto* amount = qobject_cast<AmountLineEdit*>(Control(id))) amount->Bind(&edit);
}

void ConsoleWindow::OpenMessageBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(kMessageBoxCaption), FromLocal(text),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("integrationMessageBox"));
    // Left to itself, Qt guesses the format, and a message containing tags could be rendered as
    // markup instead of shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ConsoleWindow::OpenAboutBox() {
    AboutDialog about(this);
    about.exec();
}

void ConsoleWindow::MessageBeep() { QApplication::beep(); }

int ConsoleWindow::OpenPrompt(PromptDialogData& data) { return RunPromptDialog(this, data); }

void ConsoleWindow::OpenReceipt(const std::string& text) {
    ReceiptDialog receipt(this);
    receipt.SetText(text);
    receipt.exec();
}

void ConsoleWindow::EndDialog(int result) {
    // Set before the dialog finishes, so it already holds for anything that done() sets off.
    m_ended = true;
    if (m_historyWindow != nullptr) m_historyWindow->close();
    // Calls the base class directly, since reject is overridden below and only sends a command to
    // the logic.
    QDialog::done(result);
}

// QDialog calls this for Escape. It does not close the window by itself: the logic has to answer
// with EndDialog, and without a logic nothing happens.
void ConsoleWindow::reject() {
    // Escape, like the Exit button, is the window's cancel command.
    SendCommand(IDCANCEL);
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries KeypadModifier, which is masked out so that both Enter keys act
    // alike. Enter with Ctrl, Shift or Alt goes to the base class.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // A focused push button takes Enter as its click; anywhere else Enter is OK.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        // In a dialog an auto-default button becomes the default while it has the focus, and the
        // base class clicks the default button on Enter. Without this test the focused button
        // would be passed over and IDOK sent.
        if (button != nullptr && button->isDefault()) {
            QDialog::keyPressEvent(event);
        } else {
            SendCommand(IDOK);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    // The window closes only through the logic's closing path, which ends the dialog.
    event->ignore();
    if (m_dlg != nullptr) {
        m_dlg->OnClose();
    } else {
        // With no logic to end the dialog, the window ends itself; otherwise the ignored event
        // would leave it open for good.
        QDialog::done(IDCANCEL);
    }
}

void ConsoleWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Stands in for the window menu: Close, a separator, the About item and the history.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("windowMenu"));
    QAction* close = menu.addAction(tr("&Close"));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    menu.addSeparator();
    QAction* about = menu.addAction(FromUtf8(kAboutMenuItem));
    QAction* history = menu.addAction(FromUtf8(kHistoryMenuItem));
    // Shown beside the item as a hint. While the menu is closed, Ctrl+H is handled by the shortcut
    // made in the constructor.
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // Blocks until the menu closes and returns null when it is dismissed, which matches none of
    // the three actions.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == close) {
        if (m_dlg != nullptr) m_dlg->OnClose();
    } else if (chosen == about) {
        if (m_dlg != nullptr) m_dlg->OnSysCommand(IDM_ABOUTBOX, 0);
    } else if (chosen == history) {
        ShowHistory();
    }
}

void ConsoleWindow::ShowDlgItem(int id, bool show) {
    if (QWidget* w = Control(id)) w->setVisible(show);
}

void ConsoleWindow::EnableWindow(bool enable) {
    // Windows this one owns (the Please Wait window) keep taking input while it is disabled.
    QList<QWidget*> owned;
    // Collected before setEnabled, which reaches the children too; afterwards the windows it
    // disabled could not be told from those that were already disabled. The isWindow test leaves
    // out ordinary child widgets, so the console's own controls do follow the window.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isEnabled()) owned.append(child);
    }
    setEnabled(enable);
    for (QWidget* window : owned) window->setEnabled(true);
}

std::unique_ptr<IPleaseWaitView> ConsoleWindow::CreatePleaseWait(std::function<void()> onCancel) {
    // The caller owns the returned view, and the cancel callback is moved into it.
    return std::make_unique<PleaseWaitWindow>(this, std::move(onCancel));
}
