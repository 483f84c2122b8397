#include <QApplication>
#include <QSocketNotifier>

#include "app/ConsoleApp.h"
#include "bridge/ControlBridge.h"
#include "gui/AppIcon.h"
#include "gui/ConsoleWindow.h"
#include "gui/QtMainWindowHost.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("EMVTillbridgeClient"));
    QApplication::setApplicationVersion(QStringLiteral("1.10"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tillbridge-console"));
    QApplication::setWindowIcon(ConsoleIcon());

    QtMainWindowHost host;

    // Ctrl+C in the terminal or a SIGTERM closes the window like its close box, so the
    // settings are saved and the trace log is written out before the process ends.
    std::unique_ptr<QSocketNotifier> termination;
    if (const int fd = platform::InstallTerminationRequest(); fd >= 0) {
        termination = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, [&host, &termination] {
            termination->setEnabled(false);
            if (ConsoleWindow* window = host.Window()) window->close();
        });
    }

    CConsoleApp app;
    const int status = app.InitInstance(host) ? 1 : 0;
    JoinControlWorkers();  // a request the window outlived ends before the process does
    return status;
}
