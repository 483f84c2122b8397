#include "gui/WidgetText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "gui/TimeoutSpinBox.h"
#include "gui/ValueLabel.h"

QString FromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToLocal(const QString& text) { return text.toLocal8Bit().toStdString(); }

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string WidgetText(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return ToLocal(edit->text());
    if (auto* spin = qobject_cast<const TimeoutSpinBox*>(widget)) return ToLocal(spin->text());
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return MultiLineText(plain);
    if (auto* label = qobject_cast<const QLabel*>(widget)) return ToLocal(label->text());
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return ToLocal(combo->currentText());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return ToLocal(button->text());
    return {};
}

void SetWidgetText(QWidget* widget, const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(FromLocal(text));
    } else if (auto* spin = qobject_cast<TimeoutSpinBox*>(widget)) {
        spin->SetText(FromLocal(text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        SetMultiLineText(plain, text);
    } else if (auto* label = qobject_cast<ValueLabel*>(widget)) {
        label->SetValue(FromLocal(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(FromLocal(text));
    }
}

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
