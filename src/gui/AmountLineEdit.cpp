#include "gui/AmountLineEdit.h"

#include <QApplication>
#include <QKeyEvent>

AmountLineEdit::AmountLineEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_edit != nullptr) m_edit->OnUpdate();
    });
}

void AmountLineEdit::Bind(CAmountEdit* edit) {
    m_edit = edit;
    if (m_edit != nullptr) m_edit->Attach(this);
}

std::string AmountLineEdit::GetWindowText() const { return text().toLocal8Bit().toStdString(); }

void AmountLineEdit::SetWindowText(const std::string& text) {
    setText(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void AmountLineEdit::MessageBeep() { QApplication::beep(); }

void AmountLineEdit::MoveCaretToEnd() {
    selectAll();
    setCursorPosition(static_cast<int>(text().size()));
}

void AmountLineEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Left to the window: Enter and Escape are the window's OK and cancel commands.
            event->ignore();
            return;
        case Qt::Key_Backspace:
            QLineEdit::keyPressEvent(event);
            return;
        case Qt::Key_Delete:
            // Acts as Backspace, once for every repeat the key event stands for.
            for (int i = 0; i < std::max(1, event->count()); ++i) backspace();
            event->accept();
            return;
        default:
            break;
    }
    // Digits are taken whichever keys produced them, main keyboard or keypad; everything
    // else (arrows, Home, End, letters, the point, control characters) is swallowed.
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed[0] >= QLatin1Char('0') &&
                       typed[0] <= QLatin1Char('9') &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (digit) {
        QLineEdit::keyPressEvent(event);
    } else {
        event->accept();
    }
}

void AmountLineEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    MoveCaretToEnd();
}
