#include "gui/ReceiptDialog.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/DialogWidgets.h"
#include "gui/WidgetText.h"
#include "window/ControlIds.h"

QFont ReceiptFont() { return DialogTableFont(ReceiptTable().font, QFont()); }

ReceiptDialog::ReceiptDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("receiptDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const DialogWidgets widgets(ReceiptTable(), this);
    auto* ok = widgets.As<QPushButton>(IDOK);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    m_edit = widgets.As<QPlainTextEdit>(IDC_RECEIPT_TEXT);
    m_edit->installEventFilter(this);
    // OK has the focus when the window opens, as in the template's tab order.
    ok->setFocus();
}

void ReceiptDialog::SetText(const std::string& text) { SetMultiLineText(m_edit, text); }

bool ReceiptDialog::eventFilter(QObject* watched, QEvent* event) {
    // The edit takes no Enter of its own: Enter is the window's OK, as in a dialog's edit.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // True stops the event here, so the edit never sees the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
