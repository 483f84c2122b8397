#include "gui/DialogWidgets.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <limits>

#include "gui/AppIcon.h"
#include "gui/TimeoutSpinBox.h"
#include "gui/WidgetText.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

QString ObjectName(const DialogControl& row, const char* kind) {
    if (!row.name.empty()) return FromUtf8(row.name) + QLatin1String(kind);
    return QStringLiteral("control%1%2").arg(row.id).arg(QLatin1String(kind));
}

QPlainTextEdit* MakeTextPane(QWidget* parent, bool wrapped) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setLineWrapMode(wrapped ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    return edit;
}

QWidget* MakeWidget(const DialogControl& row, QWidget* parent, const DialogBaseUnits& units) {
    QWidget* widget = nullptr;
    switch (row.kind) {
        case DialogKind::DefaultButton:
        case DialogKind::Button: {
            auto* button = new QPushButton(FromUtf8(row.text), parent);
            button->setObjectName(ObjectName(row, "PushButton"));
            // Only the default button takes Enter.
            button->setAutoDefault(false);
            button->setDefault(row.kind == DialogKind::DefaultButton);
            widget = button;
            break;
        }
        case DialogKind::CheckBox:
            widget = new QCheckBox(FromUtf8(row.text), parent);
            widget->setObjectName(ObjectName(row, "CheckBox"));
            break;
        case DialogKind::Label:
        case DialogKind::Text: {
            auto* label = new QLabel(FromUtf8(row.text), parent);
            label->setObjectName(ObjectName(row, "Label"));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (row.kind == DialogKind::Text) {
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(true);
            }
            widget = label;
            break;
        }
        case DialogKind::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setMaxLength(std::numeric_limits<int>::max());  // values go in as typed
            edit->setObjectName(ObjectName(row, "LineEdit"));
            widget = edit;
            break;
        }
        case DialogKind::WrappingEdit: {
            QPlainTextEdit* edit = MakeTextPane(parent, true);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setTabChangesFocus(true);
            edit->setObjectName(ObjectName(row, "PlainTextEdit"));
            widget = edit;
            break;
        }
        case DialogKind::TimeoutEdit:
            widget = new TimeoutSpinBox(parent);
            widget->setObjectName(ObjectName(row, "SpinBox"));
            break;
        case DialogKind::UpDown:
            return nullptr;  // the time-out edit before it has its arrows
        case DialogKind::ReceiptText:
        case DialogKind::XmlPane: {
            QPlainTextEdit* edit = MakeTextPane(parent, false);
            edit->setReadOnly(true);
            if (row.kind == DialogKind::ReceiptText) {
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
            edit->setObjectName(ObjectName(row, "PlainTextEdit"));
            widget = edit;
            break;
        }
        case DialogKind::ReportList: {
            auto* table = new QTableView(parent);
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setWordWrap(false);
            table->verticalHeader()->hide();
            table->setObjectName(ObjectName(row, "TableView"));
            widget = table;
            break;
        }
        case DialogKind::Icon: {
            auto* icon = new QLabel(parent);
            icon->setPixmap(ConsoleIcon().pixmap(
                QSize(DluToPixelsX(units, row.rect.width), DluToPixelsY(units, row.rect.height))));
            icon->setObjectName(ObjectName(row, "Label"));
            widget = icon;
            break;
        }
    }
    if (row.id != IDC_STATIC) widget->setProperty("controlId", row.id);
    widget->setEnabled((row.flags & kDisabled) == 0);
    if (row.flags & kHidden) widget->setVisible(false);
    return widget;
}

}  // namespace

QFont DialogTableFont(DialogFont font, const QFont& windowFont) {
    if (font == DialogFont::Dialog) return windowFont;
    QFont fixed(QStringLiteral("Liberation Mono"), kReceiptFontPoints);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    return fixed;
}

DialogWidgets::DialogWidgets(const DialogSpec& spec, QWidget* window) : m_spec(spec) {
    window->setFont(DialogTableFont(spec.font, window->font()));
    m_units = BaseUnitsFor(window->font());
    window->setWindowTitle(FromUtf8(spec.caption));
    QWidget* previous = nullptr;
    QLabel* pendingBuddy = nullptr;
    for (const DialogControl& row : spec.controls) {
        QWidget* widget = MakeWidget(row, window, m_units);
        if (widget == nullptr) widget = previous;  // an up-down is its edit's
        if (widget != previous && widget != nullptr) {
            if (pendingBuddy != nullptr) pendingBuddy->setBuddy(widget);
            pendingBuddy = nullptr;
            auto* label = qobject_cast<QLabel*>(widget);
            if (label != nullptr && row.kind == DialogKind::Label &&
                row.text.find('&') != std::string_view::npos) {
                pendingBuddy = label;
            }
        }
        m_widgets.push_back(widget);
        previous = widget;
    }
    Relayout(TemplateSize());
    if (spec.frame == DialogFrame::Resizable) {
        window->setMinimumSize(TemplateSize());
        window->resize(TemplateSize());
    } else {
        window->setFixedSize(TemplateSize());
    }
}

QWidget* DialogWidgets::ById(int id) const {
    QWidget* found = nullptr;
    for (std::size_t i = 0; i < m_widgets.size(); ++i) {
        if (m_spec.controls[i].id == id) found = m_widgets[i];
    }
    return found;
}

QSize DialogWidgets::TemplateSize() const {
    return {DluToPixelsX(m_units, m_spec.widthDlu), DluToPixelsY(m_units, m_spec.heightDlu)};
}

void DialogWidgets::Relayout(QSize size) {
    const QSize extra = size - TemplateSize();
    for (std::size_t i = 0; i < m_widgets.size(); ++i) {
        const DialogControl& row = m_spec.controls[i];
        if (m_widgets[i] == nullptr || row.kind == DialogKind::UpDown) continue;
        const DialogRect pixels{
            DluToPixelsX(m_units, row.rect.x), DluToPixelsY(m_units, row.rect.y),
            DluToPixelsX(m_units, row.rect.width), DluToPixelsY(m_units, row.rect.height)};
        const DialogRect placed = Grown(pixels, row.growth, extra.width(), extra.height());
        QRect rect(placed.x, placed.y, placed.width, placed.height);
        // A font wider than the template's may need more room; a label never cuts its text.
        if (auto* label = qobject_cast<QLabel*>(m_widgets[i]);
            label != nullptr && row.kind == DialogKind::Label) {
            rect.setSize(rect.size().expandedTo(label->sizeHint()));
        }
        m_widgets[i]->setGeometry(rect);
    }
}
