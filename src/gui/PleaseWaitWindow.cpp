#include "gui/PleaseWaitWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "gui/DialogUnits.h"
#include "gui/WidgetText.h"
#include "window/ControlIds.h"

PleaseWaitWindow::PleaseWaitWindow(QWidget* owner, std::function<void()> onCancel)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("pleaseWaitDialog"));
    setModal(false);
    // Created over a disabled owner, it would start disabled with it.

    const DialogBaseUnits units = BaseUnitsFor(font());
    setFixedSize(DluToPixelsX(units, 186), DluToPixelsY(units, 75));

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("control%1Label").arg(IDC_PLEASE_WAIT_LABEL));
    m_label->setProperty("controlId", IDC_PLEASE_WAIT_LABEL);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(m_label, units, 26, 17, 127, 19);

    auto* wait = new QLabel(QStringLiteral("Please Wait . . ."), this);
    wait->setObjectName(QStringLiteral("pleaseWaitLabel"));
    wait->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(wait, units, 67, 43, 51, 8);
    // A font wider than the template's may need more room; the text is never cut.
    wait->resize(wait->size().expandedTo(wait->sizeHint()));

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("control%1PushButton").arg(IDC_PLEASE_WAIT_CANCEL));
    m_cancel->setProperty("controlId", IDC_PLEASE_WAIT_CANCEL);
    m_cancel->setAutoDefault(false);  // Enter never presses it
    Place(m_cancel, units, 66, 57, 50, 14);
    m_cancel->setEnabled(false);
    m_cancel->setVisible(false);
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
