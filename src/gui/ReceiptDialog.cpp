#include "gui/ReceiptDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/DialogUnits.h"
#include "gui/WidgetText.h"
#include "reply/ReceiptDlg.h"
#include "window/ControlIds.h"

QFont ReceiptFont() {
    QFont font(QStringLiteral("Liberation Mono"), kReceiptFontPoints);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

ReceiptDialog::ReceiptDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("receiptDialog"));
    setWindowTitle(FromUtf8(kReceiptCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(ReceiptFont());
    const DialogBaseUnits units = BaseUnitsFor(font());
    auto place = [&units](QWidget* widget, const DialogRect& rect) {
        Place(widget, units, rect.x, rect.y, rect.width, rect.height);
    };

    // Created in the template's tab order, so OK has the focus when the window opens.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okPushButton"));
    ok->setDefault(true);
    place(ok, kReceiptOkRect);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* topRuler = new QLabel(FromUtf8(kReceiptRuler), this);
    topRuler->setObjectName(QStringLiteral("topRulerLabel"));
    place(topRuler, kReceiptTopRulerRect);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("control%1PlainTextEdit").arg(IDC_RECEIPT_TEXT));
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->installEventFilter(this);
    place(m_edit, kReceiptEditRect);

    auto* bottomRuler = new QLabel(FromUtf8(kReceiptRuler), this);
    bottomRuler->setObjectName(QStringLiteral("bottomRulerLabel"));
    place(bottomRuler, kReceiptBottomRulerRect);

    setFixedSize(DluToPixels(font(), kReceiptWidthDlu, kReceiptHeightDlu));
    ok->setFocus();
}

void ReceiptDialog::SetText(const std::string& text) { SetMultiLineText(m_edit, text); }

bool ReceiptDialog::eventFilter(QObject* watched, QEvent* event) {
    // The edit takes no Enter of its own: Enter is the window's OK, as in a dialog's edit.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
