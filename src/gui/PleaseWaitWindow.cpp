#include "gui/PleaseWaitWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "gui/DialogWidgets.h"
#include "gui/WidgetText.h"
#include "window/ControlIds.h"

PleaseWaitWindow::PleaseWaitWindow(QWidget* owner, std::function<void()> onCancel)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("pleaseWaitDialog"));
    setModal(false);
    // Created over a disabled owner, it would start disabled with it.
    const DialogWidgets widgets(PleaseWaitTable(), this);
    m_label = widgets.As<QLabel>(IDC_PLEASE_WAIT_LABEL);
    m_cancel = widgets.As<QPushButton>(IDC_PLEASE_WAIT_CANCEL);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel) m_onCancel();
    });

    if (owner != nullptr) move(owner->mapToGlobal(QPoint(0, 0)));
    show();
}

void PleaseWaitWindow::SetLabel(const std::string& text) { m_label->setText(FromLocal(text)); }

void PleaseWaitWindow::SetCancelButton(bool visible, bool enabled) {
    m_cancel->setEnabled(enabled);
    m_cancel->setVisible(visible);
}

void PleaseWaitWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
            return;
    }
}

void PleaseWaitWindow::closeEvent(QCloseEvent* event) {
    // No close request ends it (the window manager's arrives like any other); the view's owner
    // ends it by destroying the view.
    event->ignore();
}

void PleaseWaitWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));  // the thin border of a captionless pop-up
}
