#include <QApplication>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/ConsoleApp.h"
#include "bridge/ControlBridge.h"
#include "gui/AppIcon.h"
#include "gui/ConsoleWindow.h"
#include "gui/QtMainWindowHost.h"
#include "log/TraceLog.h"
#include "platform/Process.h"

namespace {

// How long an ending console waits for a request a quit left running.
constexpr std::chrono::seconds kControlWorkerGrace{30};

}  // namespace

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
    // A request the window outlived ends before the process does; one the control never
    // answers does not keep a windowless process alive. Its trace lines are written first.
    if (!JoinControlWorkers(kControlWorkerGrace)) {
        std::fprintf(stderr,
                     "tillbridge-console: a request to the control did not end within %lld s; "
                     "ending without it\n",
                     static_cast<long long>(kControlWorkerGrace.count()));
        GetTraceLog()->Shutdown(std::chrono::seconds(10));
        std::_Exit(status);
    }
    return status;
}
