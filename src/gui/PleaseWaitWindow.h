#pragma once

// The Please Wait window on Qt (template 107): a frameless tool window with a thin border at
// its owner's top-left client corner, naming the running command and offering Cancel when the
// logic says so. Neither Enter, Escape nor the window manager closes it; destroying it does.

#include <QDialog>
#include <functional>
#include <string>

#include "window/WindowPort.h"

class QLabel;
class QPushButton;

class PleaseWaitWindow : public QDialog, public IPleaseWaitView {
    Q_OBJECT
public:
    // Shown at once over `owner`'s client area; a Cancel click calls onCancel. It takes input
    // while `owner` is disabled, as a window owned by a disabled window does.
    PleaseWaitWindow(QWidget* owner, std::function<void()> onCancel);

    // IPleaseWaitView
    void SetLabel(const std::string& text) override;
    void SetCancelButton(bool visible, bool enabled) override;

    QLabel* CommandLabel() const { return m_label; }
    QPushButton* CancelButton() const { return m_cancel; }

public slots:
    void accept() override {}
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onCancel;
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
};
