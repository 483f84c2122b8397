/*
 * Builds a fixed-size About box by having DialogWidgets create the controls of AboutBoxTable, then
 * wires the OK button to accept, which ends the dialog.
 */
#include "gui/AboutDialog.h"

#include <QPushButton>

#include "gui/DialogWidgets.h"
#include "window/ControlIds.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const DialogWidgets widgets(AboutBoxTable(), this);
    connect(widgets.As<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
}
