/*
 * A digits-only edit that keeps its value as text, so an empty or out-of-range entry survives
 * until a step replaces it with a number in range.
 */
#include "gui/TimeoutSpinBox.h"

#include <QLineEdit>
#include <algorithm>
#include <limits>

TimeoutSpinBox::TimeoutSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineEdit()->setMaxLength(std::numeric_limits<int>::max());  // kept as typed
}

void TimeoutSpinBox::SetRange(int minimum, int maximum) {
    m_minimum = minimum;
    // A reversed range collapses to its minimum, 10 to 5 becoming 10 to 10, because std::clamp
    // needs ordered bounds.
    m_maximum = std::max(minimum, maximum);
    update();
}

void TimeoutSpinBox::SetText(const QString& text) { lineEdit()->setText(text); }

long long TimeoutSpinBox::Value() const {
    const QString digits = text();
    // Twelve digits fit a long long with room to step; with a maximum of 100, thirteen digits read
    // as 101.
    if (digits.size() > 12) return static_cast<long long>(m_maximum) + 1;
    return digits.toLongLong();  // "" reads as 0
}

void TimeoutSpinBox::stepBy(int steps) {
    // With a range of 0 to 100, a typed 500 becomes 100 on a step either way.
    const long long next = std::clamp<long long>(Value() + steps, m_minimum, m_maximum);
    lineEdit()->setText(QString::number(next));
    lineEdit()->selectAll();
}

QValidator::State TimeoutSpinBox::validate(QString& input, int& /*pos*/) const {
    for (QChar c : input) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TimeoutSpinBox::stepEnabled() const {
    const long long value = Value();
    StepEnabled enabled = StepNone;
    if (value < m_maximum) enabled |= StepUpEnabled;
    if (value > m_minimum) enabled |= StepDownEnabled;
    return enabled;
}
