#pragma once

// Runs the main window on Win32: creates the dialog, runs the opening sequence before the
// window is shown (as a dialog's initialisation does), then the thread's message loop until a
// closing path has ended the window.

#include <memory>

#include "app/ConsoleApp.h"
#include "platform/Event.h"

class Win32ConsoleWindow;

class Win32MainWindowHost : public IMainWindowHost {
public:
    Win32MainWindowHost();
    ~Win32MainWindowHost() override;

    // A handle whose signal closes the window like its close box (a termination request).
    void CloseOnSignal(platform::WaitHandle handle) { m_closeSignal = handle; }

    IWindowPort& CreateMainWindow() override;
    int RunModal(CConsoleDlg& dlg) override;
    void DestroyMainWindow() override;

    Win32ConsoleWindow* Window() const { return m_window.get(); }

private:
    std::unique_ptr<Win32ConsoleWindow> m_window;
    platform::WaitHandle m_closeSignal = platform::kNoWaitHandle;
};
