#pragma once

// The Qt control of an amount field. Only digits and Backspace reach the edit (Delete acts as
// Backspace); every other key is swallowed, the caret stays at the end, and every change of
// the text, typed or set, runs the bound CAmountEdit's update handling.

#include <QLineEdit>

#include "window/AmountEdit.h"

class AmountLineEdit : public QLineEdit, public IAmountEditHost {
    Q_OBJECT
public:
    explicit AmountLineEdit(QWidget* parent = nullptr);

    void Bind(CAmountEdit* edit);
    CAmountEdit* Bound() const { return m_edit; }

    // IAmountEditHost
    std::string GetWindowText() const override;
    void SetWindowText(const std::string& text) override;
    void MessageBeep() override;
    void MoveCaretToEnd() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CAmountEdit* m_edit = nullptr;
};
