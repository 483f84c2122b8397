/*
 * Carries text between an 8-bit locale string and a QString, and between CR LF and the plain LF a
 * text edit works with. Its event filter takes Enter key presses away from such an edit.
 */
#include "gui/WidgetText.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

QString FromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToLocal(const QString& text) { return text.toLocal8Bit().toStdString(); }

std::string MultiLineText(const QPlainTextEdit* edit) {
    return ToLocal(edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void SetMultiLineText(QPlainTextEdit* edit, const std::string& text) {
    edit->setPlainText(FromLocal(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The edit is also the filter's parent, so Qt destroys the filter with the edit.
EnterIsOkFilter::EnterIsOkFilter(QPlainTextEdit* edit, std::function<void()> onEnter)
    : QObject(edit), m_onEnter(std::move(onEnter)) {
    edit->installEventFilter(this);
}

bool EnterIsOkFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Only the Control bit is tested, so Ctrl+Shift+Enter also breaks the line.
    if (key->modifiers() & Qt::ControlModifier) {
        static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\n"));
    } else {
        m_onEnter();
    }
    return true;
}
