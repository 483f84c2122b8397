#pragma once

// Runs the main window on Win32: creates the dialog, runs the opening sequence before the
// window is shown (as a dialog's initialisation does), then the thread's message loop until a
// closing path has ended the window.

#include <memory>

#include "app/ConsoleApp.h"

class Win32ConsoleWindow;

class Win32MainWindowHost : public IMainWindowHost {
public:
    Win32MainWindowHost();
    ~Win32MainWindowHost() override;

    // The window's UI thread watches the request from the start of its opening.
    void CloseOnTerminationRequest(platform::WaitHandle request) override {
        m_closeSignal = request;
    }
    IWindowPort& CreateMainWindow() override;
    int RunModal(CConsoleDlg& dlg) override;
    void DestroyMainWindow() override;

    Win32ConsoleWindow* Window() const { return m_window.get(); }

private:
    std::unique_ptr<Win32ConsoleWindow> m_window;
    platform::WaitHandle m_closeSignal = platform::kNoWaitHandle;
};
