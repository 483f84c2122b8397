#include "win32/Win32MainWindowHost.h"

#include "app/ConsoleDlg.h"
#include "win32/Win32ConsoleWindow.h"

Win32MainWindowHost::Win32MainWindowHost() = default;
Win32MainWindowHost::~Win32MainWindowHost() = default;

IWindowPort& Win32MainWindowHost::CreateMainWindow() {
    m_window = std::make_unique<Win32ConsoleWindow>();
    return *m_window;
}

int Win32MainWindowHost::RunModal(CConsoleDlg& dlg) {
    Win32ConsoleWindow& window = *m_window;
    window.Attach(&dlg);
    if (m_closeSignal != platform::kNoWaitHandle) {
        window.Ui().WatchHandle(m_closeSignal, [this, &window] {
            window.Ui().WatchHandle(m_closeSignal, {});
            ::PostMessageW(window.Dialog(), WM_CLOSE, 0, 0);
        });
    }
    dlg.OnInitDialog();
    // A closing path taken during the opening has already ended the window: it is not shown.
    if (!window.Ended()) {
        ::ShowWindow(window.Dialog(), SW_SHOW);
        // A quit message ends the loop as the close box would.
        if (!window.Ui().PumpUntil([&window] { return window.Ended(); })) dlg.OnClose();
    }
    if (m_closeSignal != platform::kNoWaitHandle) window.Ui().WatchHandle(m_closeSignal, {});
    window.Attach(nullptr);
    return window.Result();
}

void Win32MainWindowHost::DestroyMainWindow() { m_window.reset(); }
