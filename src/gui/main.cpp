#include <QApplication>

#include "app/ConsoleApp.h"
#include "gui/AppIcon.h"
#include "gui/QtMainWindowHost.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("EMVTillbridgeClient"));
    QApplication::setApplicationVersion(QStringLiteral("1.10"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tillbridge-console"));
    QApplication::setWindowIcon(ConsoleIcon());

    QtMainWindowHost host;
    return CConsoleApp().Run(host);
}
