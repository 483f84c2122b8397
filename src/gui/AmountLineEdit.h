#pragma once

// The Qt control of an amount field: each road into it is handed to the bound CAmountEdit as
// the act it stands for (window/AmountEdit.h holds the rule): keys, an input method's commit,
// a paste (keys, context menu, middle click) and a drop type their characters; Backspace and
// Delete, with any modifiers, are Backspace; Cut is the logic's Cut; Ctrl+A, the arrows, Home
// and End, Undo and Redo do nothing. Every change of the text, typed or set from code, runs the
// logic's update handling; text set from code is not filtered.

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
    bool HasSelection() const override { return hasSelectedText(); }
    void ReplaceSelection(const std::string& text) override;
    void DeleteBackward() override { backspace(); }
    void CopySelection() override { copy(); }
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
    // The logic's acts; nothing without a bound logic.
    void Type(const QString& text);
    void TypeBackspace(int count = 1);
    void Cut();

    CAmountEdit* m_edit = nullptr;
};
