/*
 * Joins Qt widgets to the exchange history logic. The operator's actions go to the logic as calls,
 * and the logic drives the table, panes, count and buttons through the IHistoryView overrides. A
 * pane's text is built line by line together with a parallel list of coloured spans, which its
 * highlighter reads by block number, so text and list must be set together. m_showingRow keeps a
 * selection made by the logic from being reported back to it as the operator's.
 */
#include "gui/HistoryWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSyntaxHighlighter>
#include <QTableView>
#include <QTextBlock>
#include <vector>

#include "gui/DialogWidgets.h"
#include "gui/HistoryModel.h"
#include "gui/WidgetText.h"
#include "window/ControlIds.h"

namespace {

// A shown line's parts, in QString positions (the gutter included), and its diff mark.
struct ShownSpan {
    int start;
    int length;
    XmlPart part;
};
// One entry per text block: the list's index is the block number, so a line's text must hold no
// line break of its own.
struct ShownLine {
    std::vector<ShownSpan> spans;
    DiffMark mark;
};

QColor ColourOf(Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// Colours each line by its parts, and the diff gutter by its mark.
class MarkedHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    // Takes effect with the next text set into the document.
    void SetLines(std::vector<ShownLine> lines) { m_lines = std::move(lines); }

protected:
    void highlightBlock(const QString&) override {
        const int number = currentBlock().blockNumber();
        if (number < 0 || number >= static_cast<int>(m_lines.size())) return;
        const ShownLine& line = m_lines[static_cast<std::size_t>(number)];
        if (line.mark != DiffMark::Same) {
            QTextCharFormat gutter;
            gutter.setForeground(ColourOf(MarkGutter(line.mark)));
            gutter.setFontWeight(QFont::Bold);
            setFormat(0, 1, gutter);
        }
        for (const ShownSpan& span : line.spans) {
            QTextCharFormat format;
            format.setForeground(ColourOf(PartColour(span.part)));
            if (span.part == XmlPart::Comment || span.part == XmlPart::Note) {
                format.setFontItalic(true);
            }
            if (span.part == XmlPart::ElementName) format.setFontWeight(QFont::DemiBold);
            setFormat(span.start, span.length, format);
        }
    }

private:
    std::vector<ShownLine> m_lines;
};

// A pane of the table as the XML view: the fixed-pitch font and the highlighter.
QPlainTextEdit* MakeXmlView(QPlainTextEdit* view) {
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The document is the highlighter's parent and owns it; ShowMarked finds it again as the
    // document's child.
    new MarkedHighlighter(view->document());
    return view;
}

// Appends `marked` under its gutter to `text` and `shown`.
void AppendLine(const MarkedLine& marked, QString& text, std::vector<ShownLine>& shown) {
    // A break goes before each line but the first, so n lines give n blocks and block i shows line
    // i.
    if (!shown.empty()) text += QLatin1Char('\n');
    const auto lineStart = text.size();
    ShownLine& out = shown.emplace_back();
    out.mark = marked.mark;
    text += FromUtf8(DiffGutter(marked.mark));
    // Spans count bytes; the view counts UTF-16 units, so each piece is converted on its own.
    const std::string_view line = marked.line.text;
    std::size_t at = 0;
    // Spans must come in ascending order without overlap: `at` is the byte after the last one, and
    // span.begin - at is unsigned. In "aé<b" with a span at byte 3, the three bytes before it
    // become two UTF-16 units, so its start is 2 plus the gutter's length.
    for (const XmlSpan& span : marked.line.spans) {
        text += FromUtf8(line.substr(at, span.begin - at));
        const QString piece = FromUtf8(line.substr(span.begin, span.length));
        out.spans.push_back(
            {static_cast<int>(text.size() - lineStart), static_cast<int>(piece.size()), span.part});
        text += piece;
        at = span.begin + span.length;
    }
    // The bytes after the last span, or the whole line when it has no spans, go in uncoloured.
    text += FromUtf8(line.substr(at));
}

// Shows a pane's lines, coloured by part, each changed line's background across the view.
void ShowMarked(QPlainTextEdit* view, const std::vector<MarkedLine>& lines) {
    QString text;
    std::vector<ShownLine> shown;
    shown.reserve(lines.size());
    for (const MarkedLine& line : lines) AppendLine(line, text, shown);
    // The list goes in before the text, since setPlainText makes the highlighter run on the new
    // blocks; the other way round they would be coloured by the previous text's spans.
    view->document()->findChild<MarkedHighlighter*>()->SetLines(std::move(shown));
    view->setPlainText(text);

    // A changed line's background spans the view's width, as in a diff tool.
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    QTextBlock block = view->document()->begin();
    // An empty document still has one block, so with no lines it is the check on i that keeps
    // lines[0] from being read.
    for (std::size_t i = 0; block.isValid() && i < lines.size(); block = block.next(), ++i) {
        if (lines[i].mark == DiffMark::Same) continue;
        QTextBlockFormat format;
        format.setBackground(ColourOf(MarkBackground(lines[i].mark)));
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
}

}  // namespace

HistoryWindow::HistoryWindow(CHistoryDlg& logic, QWidget* parent)
    : QWidget(parent, Qt::Window), m_logic(logic) {
    setObjectName(QStringLiteral("exchangeHistoryWidget"));
    m_widgets = std::make_unique<DialogWidgets>(HistoryTable(), this);
    m_model = new HistoryModel(logic, this);

    m_filter = m_widgets->As<QLineEdit>(IDC_HISTORY_FILTER);
    m_filter->setPlaceholderText(tr("Text in any column"));
    m_filter->setClearButtonEnabled(true);
    m_inBytes = m_widgets->As<QCheckBox>(IDC_HISTORY_IN_BYTES);
    m_count = m_widgets->As<QLabel>(IDC_HISTORY_COUNT);
    connect(m_filter, &QLineEdit::textChanged, this, &HistoryWindow::ApplyFilter);
    connect(m_inBytes, &QCheckBox::toggled, this, &HistoryWindow::ApplyFilter);

    m_table = m_widgets->As<QTableView>(IDC_HISTORY_LIST);
    m_table->setModel(m_model);
    // Rows of one height let the view place 10,000 of them without measuring each.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    const QFontMetrics metrics = m_table->fontMetrics();
    // Sample texts in column order, measured in the table's font; 16 pixels are added to each
    // below. A column added without a text here would be just those 16 pixels wide, as the rest of
    // the array is zero. The TextResponse width gives way to the stretch mode.
    const int widths[kHistoryColumns] = {
        metrics.horizontalAdvance(QStringLiteral("00000000")),
        metrics.horizontalAdvance(QStringLiteral("00:00:00")),
        metrics.horizontalAdvance(QStringLiteral("CardDataCollection")),
        metrics.horizontalAdvance(QStringLiteral("Approved")),
        metrics.horizontalAdvance(QStringLiteral("Return Code")),
        metrics.horizontalAdvance(QStringLiteral("Ticket started, the pad is ready")),
        metrics.horizontalAdvance(QStringLiteral("1000.0 ms"))};
    for (int c = 0; c < kHistoryColumns; ++c) m_table->setColumnWidth(c, widths[c] + 16);
    m_table->horizontalHeader()->setSectionResizeMode(static_cast<int>(HistoryColumn::TextResponse),
                                                      QHeaderView::Stretch);
    // Connected after setModel, which gives the view a new selection model; an earlier connection
    // would stay with the old one. The row passed on counts the filtered rows.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_showingRow) return;
                m_logic.OnSelect(current.isValid() ? static_cast<std::size_t>(current.row())
                                                   : kNoEntry);
            });

    m_requestHeading = m_widgets->As<QLabel>(IDC_HISTORY_REQUEST_HEADING);
    m_replyHeading = m_widgets->As<QLabel>(IDC_HISTORY_REPLY_HEADING);
    m_request = MakeXmlView(m_widgets->As<QPlainTextEdit>(IDC_HISTORY_REQUEST));
    m_reply = MakeXmlView(m_widgets->As<QPlainTextEdit>(IDC_HISTORY_REPLY));

    m_copyRequest = m_widgets->As<QPushButton>(IDC_HISTORY_COPY_REQUEST);
    m_copyReply = m_widgets->As<QPushButton>(IDC_HISTORY_COPY_REPLY);
    m_save = m_widgets->As<QPushButton>(IDC_HISTORY_SAVE);
    m_sendAgain = m_widgets->As<QPushButton>(IDC_HISTORY_SEND_AGAIN);
    m_saveScenario = m_widgets->As<QPushButton>(IDC_HISTORY_SAVE_SCENARIO);
    connect(m_copyRequest, &QPushButton::clicked, this,
            [this] { CopyBytes(ExchangeSide::Request); });
    connect(m_copyReply, &QPushButton::clicked, this, [this] { CopyBytes(ExchangeSide::Reply); });
    connect(m_save, &QPushButton::clicked, this, &HistoryWindow::SaveSelected);
    connect(m_sendAgain, &QPushButton::clicked, this, [this] { m_logic.OnSendAgain(); });
    connect(m_saveScenario, &QPushButton::clicked, this, &HistoryWindow::SaveScenario);
    connect(m_widgets->As<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // A larger window than the template's, as on a desktop of today: the list and the panes
    // take the room.
    resize(m_widgets->TemplateSize().expandedTo(QSize(1000, 680)));
    // Last, so that anything the logic shows on attaching finds the widgets and the model in
    // place.
    m_logic.Attach(this);
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt holds back a hidden widget's resize events until it is shown, so the constructor's
    // resizes do not arrive here before m_widgets is set.
    m_widgets->Relayout(size());
}

// The logic outlives the window, so it must drop its view pointer before the base class deletes
// the child widgets.
HistoryWindow::~HistoryWindow() { m_logic.Attach(nullptr); }

// Setting the current index fires currentRowChanged, which calls OnSelect; a row that is already
// current gives no signal and so no call. A row outside the announced ones is ignored, so new rows
// must reach the model first.
void HistoryWindow::SelectRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    m_table->selectionModel()->setCurrentIndex(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(m_model->index(row, 0));
}

// The reset drops the table's selection without a signal, so the logic hears nothing of it;
// ShowSelectedRow is what puts the row back.
void HistoryWindow::ResetRows() { m_model->ResetRows(); }

// Qt moves the current index down with the insertion: if row 2 was current, row 3 is now, and
// ShowSelectedRow(3) finds nothing to do.
void HistoryWindow::InsertTopRow() { m_model->InsertTopRow(); }

// The flag is up while the selection changes, as both clear() and SelectRow can fire
// currentRowChanged and would send the logic's own choice back through OnSelect. A row that is
// already current, as after a click, is left alone and the table does not scroll.
void HistoryWindow::ShowSelectedRow(std::size_t row) {
    QItemSelectionModel* selection = m_table->selectionModel();
    const QModelIndex current = selection->currentIndex();
    m_showingRow = true;
    if (row == kNoEntry) {
        selection->clear();
    } else if (!current.isValid() || static_cast<std::size_t>(current.row()) != row) {
        SelectRow(static_cast<int>(row));
    }
    m_showingRow = false;
}

void HistoryWindow::ShowPanes(const HistoryPane& request, const HistoryPane& reply) {
    m_requestHeading->setText(FromUtf8(request.heading));
    m_replyHeading->setText(FromUtf8(reply.heading));
    ShowMarked(m_request, request.lines);
    ShowMarked(m_reply, reply.lines);
}

void HistoryWindow::EnableButtons(bool selection, bool sendAgain) {
    m_copyRequest->setEnabled(selection);
    m_copyReply->setEnabled(selection);
    m_save->setEnabled(selection);
    m_sendAgain->setEnabled(sendAgain);
}

void HistoryWindow::ShowCount(const std::string& text) { m_count->setText(FromUtf8(text)); }

void HistoryWindow::EnableSaveScenario(bool enabled) { m_saveScenario->setEnabled(enabled); }

void HistoryWindow::Beep() { QApplication::beep(); }

void HistoryWindow::ApplyFilter() {
    m_logic.OnFilter(m_filter->text().toStdString(), m_inBytes->isChecked());
}

// Takes the text from the logic, not from the pane, whose lines carry gutters. On nullptr the
// clipboard keeps its content.
void HistoryWindow::CopyBytes(ExchangeSide side) {
    if (const std::string* bytes = m_logic.CopyText(side)) {
        QApplication::clipboard()->setText(FromUtf8(*bytes));
    }
}

void HistoryWindow::SaveScenario() {
    if (!m_logic.SaveScenarioEnabled()) return;
    QFileDialog dialog(this, tr("Save as Scenario"), QString(), tr("Scenarios (*.yaml *.yml)"));
    dialog.setObjectName(QStringLiteral("saveScenarioFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: run becomes run.yaml, while run.yml stays as
    // typed.
    dialog.setDefaultSuffix(QStringLiteral("yaml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    std::string error;
    if (!m_logic.SaveScenario(ToLocal(dialog.selectedFiles().constFirst()), error)) {
        QMessageBox::warning(this, windowTitle(), FromUtf8(error));
    }
}

void HistoryWindow::SaveSelected() {
    if (m_logic.Selected() == nullptr) return;
    // A chooser set by SetFolderChooser replaces the folder dialog. A cancelled dialog gives an
    // empty string, which ends the save without a message.
    const QString folder =
        m_chooseFolder ? m_chooseFolder(this)
                       : QFileDialog::getExistingDirectory(this, tr("Save the Exchange in"));
    if (folder.isEmpty()) return;
    std::string error;
    if (!m_logic.Save(folder.toStdString(), error)) {
        QMessageBox::warning(this, windowTitle(), FromUtf8(error));
    }
}
