#include "app/ConsoleApp.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "app/ConsoleDlg.h"
#include "bridge/ControlBridge.h"
#include "log/TraceLog.h"
#include "platform/PaymentControl.h"
#include "platform/Process.h"

namespace {

// "30 s", or "250 ms" for a grace of no whole number of seconds.
std::string GraceText(std::chrono::milliseconds grace) {
    const long long ms = grace.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

std::optional<int> ReadStartOptions(int argc, const char* const* argv, ConsoleRunOptions& options) {
    CLI::App app("EMV Tillbridge Client: the test console for EMV card payments.",
                 "tillbridge-console");
    app.add_option("--control", options.control,
                   "the payment control to call instead of the build's own: on Linux the path of "
                   "a control library, on Windows a class identifier ({...}) or a ProgID")
        ->option_text("CONTROL");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }
    return std::nullopt;
}

int CConsoleApp::Run(IMainWindowHost& host) {
    if (!m_options.control.empty()) {
        SetControlLibraryPath(m_options.control);
        std::string why;
        if (!platform::ProbePaymentControl(why)) {
            std::fprintf(stderr,
                         "tillbridge-console: --control %s: %s; every request will get the "
                         "008002 reply\n",
                         m_options.control.c_str(), why.c_str());
            std::fflush(stderr);
        }
    }
    // Ctrl+C, a SIGTERM or the close of the console it was started from closes the window like
    // its close box, so the settings are saved and the trace log is written out.
    host.CloseOnTerminationRequest(platform::InstallTerminationRequest());
    const int status = InitInstance(host) ? 1 : 0;
    // A request the window outlived ends before the process does; one the control never
    // answers does not keep a windowless process alive. Its trace lines are written first.
    if (!JoinControlWorkers(m_options.controlWorkerGrace)) {
        std::fprintf(stderr,
                     "tillbridge-console: a request to the control did not end within %s; "
                     "ending without it\n",
                     GraceText(m_options.controlWorkerGrace).c_str());
        std::fflush(stderr);
        GetTraceLog()->Shutdown(std::chrono::seconds(10));
        m_options.endAtOnce(status);
    }
    return status;
}

bool CConsoleApp::InitInstance(IMainWindowHost& host) {
    IWindowPort& window = host.CreateMainWindow();
    {
        auto dlg = std::make_unique<CConsoleDlg>(window);
        host.RunModal(*dlg);  // the modal result is not used
    }  // the window object goes first: its destructor stops what it started
    host.DestroyMainWindow();
    return false;
}
