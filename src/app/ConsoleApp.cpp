#include "app/ConsoleApp.h"

#include <memory>

#include "app/ConsoleDlg.h"

bool CConsoleApp::InitInstance(IMainWindowHost& host) {
    IWindowPort& window = host.CreateMainWindow();
    {
        auto dlg = std::make_unique<CConsoleDlg>(window);
        host.RunModal(*dlg);  // the modal result is not used
    }  // the window object goes first: its destructor stops what it started
    host.DestroyMainWindow();
    return false;
}
