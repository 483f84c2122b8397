#pragma once

// A time-out edit with its up-down arrows: digits only, right-aligned, any number of digits.
// The arrows and the arrow keys step within the range and never leave it; a value typed
// outside the range, or no value at all, stays exactly as typed until an arrow is used.

#include <QAbstractSpinBox>

class TimeoutSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TimeoutSpinBox(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    void SetText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    // The text read as a number from its digits; at least the maximum + 1 for a long text.
    long long Value() const;

    int m_minimum = 0;
    int m_maximum = 100;
};
