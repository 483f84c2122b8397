#pragma once

// The application object: runs the main window modally and ends the process when it closes.
// Both mains make their toolkit's application object and the view's host, then call Run.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/Event.h"

class CConsoleDlg;
class IWindowPort;

// What the view layer provides to run the main window.
class IMainWindowHost {
public:
    virtual ~IMainWindowHost() = default;
    // From now on the first signal of `request` closes the main window like its close box,
    // during its opening too. Called before CreateMainWindow; kNoWaitHandle asks for nothing.
    virtual void CloseOnTerminationRequest(platform::WaitHandle request) = 0;
    // Creates the main window's controls (not yet shown) and returns its port.
    virtual IWindowPort& CreateMainWindow() = 0;
    // Connects the window's events to `dlg`, runs its opening sequence, shows the window and
    // returns the modal result once a closing path has ended it.
    virtual int RunModal(CConsoleDlg& dlg) = 0;
    virtual void DestroyMainWindow() = 0;
};

// What one run of the console is given, once, by either main.
struct ConsoleRunOptions {
    // How long the ending waits for a request that the window outlived.
    std::chrono::milliseconds controlWorkerGrace = std::chrono::seconds(30);
    // Ends the process without its static destructors, once such a request is left running
    // (a worker inside the control may still use them).
    std::function<void(int status)> endAtOnce = [](int status) { std::_Exit(status); };
    // --control: the payment control requests go to instead of the build's own (Linux a
    // control library's path, Windows a class identifier or a ProgID); "" keeps the build's.
    std::string control;
};

// Reads the consoles' start options (argv without what the toolkit took) into `options`. An
// exit status when the program ends at once: 0 after --help, which prints what the options
// are, and another after a wrong option, which says what was wrong; both on the standard
// streams. nullopt when the console runs.
std::optional<int> ReadStartOptions(int argc, const char* const* argv, ConsoleRunOptions& options);

class CConsoleApp {
public:
    explicit CConsoleApp(ConsoleRunOptions options = {}) : m_options(std::move(options)) {}

    // The whole run: the control of --control is chosen (a control that cannot be created is
    // reported on standard error, and each request then gets the 008002 reply), termination
    // requests close the window like its close box, the window runs (InitInstance), then
    // requests the window outlived get the grace to end. One that has not ended by then is
    // reported on standard error, the trace log is written out and the process ends at once.
    // Returns the process's exit status otherwise.
    int Run(IMainWindowHost& host);

    // Returns false, so that the process ends when the main window has closed.
    bool InitInstance(IMainWindowHost& host);

private:
    ConsoleRunOptions m_options;
};
