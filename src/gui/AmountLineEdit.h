#pragma once

// The Qt control of an amount field. Whatever road an edit takes, it has the effect of the
// digits and Backspaces it stands for: keys, an input method's commit, a paste (keys, context
// menu, middle click) and a drop type their characters, of which only digits go in, at the end;
// Backspace and Delete, with any modifiers, remove the last digit (or the selection); Cut is
// Copy and then Backspace; Undo and Redo do nothing. The caret stays at the end, and every
// change of the text, typed or set from code, runs the bound CAmountEdit's update handling.
// Text set from code is not filtered.

#include <QLineEdit>

#include "window/AmountEdit.h"

class AmountLineEdit : public QLineEdit, public IAmountEditHost {
    Q_OBJECT
public:
    explicit AmountLineEdit(QWidget* parent = nullptr);
    ~AmountLineEdit() override;

    // Binds the logic in place of the one bound before; nullptr binds none.
    void Bind(CAmountEdit* edit);
    CAmountEdit* Bound() const { return m_edit; }

    // IAmountEditHost
    std::string GetWindowText() const override;
    void SetWindowText(const std::string& text) override;
    void MessageBeep() override;
    void MoveCaretToEnd() override;
    void ForgetLogic() override { m_edit = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Each character as its key would type it: digits go in, everything else is swallowed.
    void Type(const QString& text);
    // Backspace pressed `count` times.
    void TypeBackspace(int count = 1);
    void Cut();

    CAmountEdit* m_edit = nullptr;
};
