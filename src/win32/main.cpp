// tillbridge-console.exe: the console on Windows.

#include <chrono>
#include <cstdlib>

#include "app/ConsoleApp.h"
#include "bridge/ControlBridge.h"
#include "log/TraceLog.h"
#include "platform/Process.h"
#include "win32/Win32Api.h"
#include "win32/Win32MainWindowHost.h"

namespace {

// How long an ending console waits for a request a quit left running.
constexpr std::chrono::seconds kControlWorkerGrace{30};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);

    Win32MainWindowHost host;
    // Ctrl+C or a close of the console it was started from closes the window like its close
    // box, so the settings are saved and the trace log is written out.
    host.CloseOnSignal(platform::InstallTerminationRequest());

    CConsoleApp app;
    const int status = app.InitInstance(host) ? 1 : 0;
    // A request the window outlived ends before the process does; one the control never
    // answers does not keep a windowless process alive. Its trace lines are written first.
    if (!JoinControlWorkers(kControlWorkerGrace)) {
        GetTraceLog()->Shutdown(std::chrono::seconds(10));
        std::_Exit(status);
    }
    return status;
}
