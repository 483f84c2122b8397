#include "gui/AboutDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/AppIcon.h"
#include "gui/DialogUnits.h"
#include "gui/WidgetText.h"
#include "window/ControlTable.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(FromUtf8(kAboutCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setPixmap(ConsoleIcon().pixmap(32, 32));
    auto* version = new QLabel(FromUtf8(kAboutVersionLine), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    auto* second = new QLabel(FromUtf8(kAboutSecondLine), this);
    second->setObjectName(QStringLiteral("secondLineLabel"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okPushButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(second, 1, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    setFixedSize(DluToPixels(font(), kAboutWidthDlu, kAboutHeightDlu));
}
