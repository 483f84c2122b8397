#include "gui/HistoryWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>
#include <vector>

#include "gui/HistoryModel.h"
#include "gui/WidgetText.h"

namespace {

// A shown line's parts, in QString positions (the gutter included), and its diff mark.
struct ShownSpan {
    int start;
    int length;
    XmlPart part;
};
struct ShownLine {
    std::vector<ShownSpan> spans;
    DiffMark mark;
};

QColor PartColour(XmlPart part) {
    switch (part) {
        case XmlPart::Markup:
            return QColor(0x5a, 0x6f, 0x8a);
        case XmlPart::ElementName:
            return QColor(0x1a, 0x4f, 0x9c);
        case XmlPart::AttributeName:
            return QColor(0x8a, 0x4b, 0xaf);
        case XmlPart::AttributeValue:
            return QColor(0xa3, 0x15, 0x15);
        case XmlPart::Text:
            return QColor(0x1f, 0x23, 0x28);
        case XmlPart::Comment:
            return QColor(0x4f, 0x7f, 0x4f);
        case XmlPart::Declaration:
            return QColor(0x80, 0x80, 0x80);
        case XmlPart::Note:
            return QColor(0xb3, 0x5c, 0x00);
    }
    return {};
}

const QColor kAddedBackground(0xe6, 0xff, 0xec);
const QColor kRemovedBackground(0xff, 0xeb, 0xe9);
const QColor kAddedGutter(0x1a, 0x7f, 0x37);
const QColor kRemovedGutter(0xcf, 0x22, 0x2e);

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
            gutter.setForeground(line.mark == DiffMark::Added ? kAddedGutter : kRemovedGutter);
            gutter.setFontWeight(QFont::Bold);
            setFormat(0, 1, gutter);
        }
        for (const ShownSpan& span : line.spans) {
            QTextCharFormat format;
            format.setForeground(PartColour(span.part));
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

QPlainTextEdit* MakeXmlView(const QString& name, QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(name);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    new MarkedHighlighter(view->document());
    return view;
}

// Appends `marked` under its gutter to `text` and `shown`.
void AppendLine(const MarkedLine& marked, QString& text, std::vector<ShownLine>& shown) {
    if (!shown.empty()) text += QLatin1Char('\n');
    const auto lineStart = text.size();
    ShownLine& out = shown.emplace_back();
    out.mark = marked.mark;
    text += FromUtf8(DiffGutter(marked.mark));
    // Spans count bytes; the view counts UTF-16 units, so each piece is converted on its own.
    const std::string_view line = marked.line.text;
    std::size_t at = 0;
    for (const XmlSpan& span : marked.line.spans) {
        text += FromUtf8(line.substr(at, span.begin - at));
        const QString piece = FromUtf8(line.substr(span.begin, span.length));
        out.spans.push_back(
            {static_cast<int>(text.size() - lineStart), static_cast<int>(piece.size()), span.part});
        text += piece;
        at = span.begin + span.length;
    }
    text += FromUtf8(line.substr(at));
}

// Shows a pane's lines, coloured by part, each changed line's background across the view.
void ShowMarked(QPlainTextEdit* view, const std::vector<MarkedLine>& lines) {
    QString text;
    std::vector<ShownLine> shown;
    shown.reserve(lines.size());
    for (const MarkedLine& line : lines) AppendLine(line, text, shown);
    view->document()->findChild<MarkedHighlighter*>()->SetLines(std::move(shown));
    view->setPlainText(text);

    // A changed line's background spans the view's width, as in a diff tool.
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    QTextBlock block = view->document()->begin();
    for (std::size_t i = 0; block.isValid() && i < lines.size(); block = block.next(), ++i) {
        if (lines[i].mark == DiffMark::Same) continue;
        QTextBlockFormat format;
        format.setBackground(lines[i].mark == DiffMark::Added ? kAddedBackground
                                                              : kRemovedBackground);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
}

QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

HistoryWindow::HistoryWindow(CHistoryDlg& logic, QWidget* parent)
    : QWidget(parent, Qt::Window), m_logic(logic) {
    setObjectName(QStringLiteral("exchangeHistoryWidget"));
    setWindowTitle(tr("Exchange History"));
    m_model = new HistoryModel(logic, this);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filterLineEdit"));
    m_filter->setPlaceholderText(tr("Text in any column"));
    m_filter->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(tr("&Filter:"), this);
    filterLabel->setBuddy(m_filter);
    m_inBytes = new QCheckBox(tr("Search request and reply &bytes"), this);
    m_inBytes->setObjectName(QStringLiteral("inBytesCheckBox"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countLabel"));
    connect(m_filter, &QLineEdit::textChanged, this, &HistoryWindow::ApplyFilter);
    connect(m_inBytes, &QCheckBox::toggled, this, &HistoryWindow::ApplyFilter);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("historyTableView"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows of one height let the view place 10,000 of them without measuring each.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    const QFontMetrics metrics = m_table->fontMetrics();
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
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_showingRow) return;
                m_logic.OnSelect(current.isValid() ? static_cast<std::size_t>(current.row())
                                                   : kNoEntry);
            });

    m_requestHeading = new QLabel(tr("Request"), this);
    m_requestHeading->setObjectName(QStringLiteral("requestHeadingLabel"));
    m_replyHeading = new QLabel(tr("Reply"), this);
    m_replyHeading->setObjectName(QStringLiteral("replyHeadingLabel"));
    m_request = MakeXmlView(QStringLiteral("requestPlainTextEdit"), this);
    m_reply = MakeXmlView(QStringLiteral("replyPlainTextEdit"), this);

    m_copyRequest = MakeButton(tr("Copy &Request"), QStringLiteral("copyRequestPushButton"), this);
    m_copyReply = MakeButton(tr("Copy Re&ply"), QStringLiteral("copyReplyPushButton"), this);
    m_save = MakeButton(tr("&Save..."), QStringLiteral("savePushButton"), this);
    m_sendAgain = MakeButton(tr("Send &Again"), QStringLiteral("sendAgainPushButton"), this);
    m_saveScenario =
        MakeButton(tr("Save as Sce&nario..."), QStringLiteral("saveScenarioPushButton"), this);
    auto* close = MakeButton(tr("&Close"), QStringLiteral("closePushButton"), this);
    connect(m_copyRequest, &QPushButton::clicked, this,
            [this] { CopyBytes(ExchangeSide::Request); });
    connect(m_copyReply, &QPushButton::clicked, this, [this] { CopyBytes(ExchangeSide::Reply); });
    connect(m_save, &QPushButton::clicked, this, &HistoryWindow::SaveSelected);
    connect(m_sendAgain, &QPushButton::clicked, this, [this] { m_logic.OnSendAgain(); });
    connect(m_saveScenario, &QPushButton::clicked, this, &HistoryWindow::SaveScenario);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_inBytes);
    filterRow->addWidget(m_count);

    auto pane = [this](QLabel* heading, QPlainTextEdit* view) {
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(heading);
        layout->addWidget(view, 1);
        return box;
    };
    auto* texts = new QSplitter(Qt::Horizontal, this);
    texts->setObjectName(QStringLiteral("textsSplitter"));
    texts->addWidget(pane(m_requestHeading, m_request));
    texts->addWidget(pane(m_replyHeading, m_reply));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("historySplitter"));
    split->addWidget(m_table);
    split->addWidget(texts);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_copyRequest);
    buttons->addWidget(m_copyReply);
    buttons->addWidget(m_save);
    buttons->addWidget(m_sendAgain);
    buttons->addWidget(m_saveScenario);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(1000, 680);
    m_logic.Attach(this);
}

HistoryWindow::~HistoryWindow() { m_logic.Attach(nullptr); }

void HistoryWindow::SelectRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    m_table->selectionModel()->setCurrentIndex(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(m_model->index(row, 0));
}

void HistoryWindow::ResetRows() { m_model->ResetRows(); }

void HistoryWindow::InsertTopRow() { m_model->InsertTopRow(); }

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
    dialog.setDefaultSuffix(QStringLiteral("yaml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    std::string error;
    if (!m_logic.SaveScenario(ToLocal(dialog.selectedFiles().constFirst()), error)) {
        QMessageBox::warning(this, windowTitle(), FromUtf8(error));
    }
}

void HistoryWindow::SaveSelected() {
    if (m_logic.Selected() == nullptr) return;
    const QString folder =
        m_chooseFolder ? m_chooseFolder(this)
                       : QFileDialog::getExistingDirectory(this, tr("Save the Exchange in"));
    if (folder.isEmpty()) return;
    std::string error;
    if (!m_logic.Save(folder.toStdString(), error)) {
        QMessageBox::warning(this, windowTitle(), FromUtf8(error));
    }
}
