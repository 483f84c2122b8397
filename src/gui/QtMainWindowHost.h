#pragma once

#include <memory>

#include "app/ConsoleApp.h"

class ConsoleWindow;
class QSocketNotifier;

// Runs the main window on Qt: creates the view, runs the opening sequence before the window
// is shown (as a dialog's initialisation does) and then the modal loop.
class QtMainWindowHost : public IMainWindowHost {
public:
    QtMainWindowHost();
    ~QtMainWindowHost() override;

    // A QSocketNotifier on the request's descriptor closes the window on the event loop.
    void CloseOnTerminationRequest(platform::WaitHandle request) override;
    IWindowPort& CreateMainWindow() override;
    int RunModal(CConsoleDlg& dlg) override;
    void DestroyMainWindow() override;

    ConsoleWindow* Window() const { return m_window.get(); }

private:
    std::unique_ptr<ConsoleWindow> m_window;
    std::unique_ptr<QSocketNotifier> m_termination;
};
