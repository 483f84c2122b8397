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

    // What Qt did not take of the command line is the console's.
    ConsoleRunOptions options;
    if (const auto status = ReadStartOptions(argc, argv, options)) return *status;
    QtMainWindowHost host;
    return CConsoleApp(std::move(options)).Run(host);
}
