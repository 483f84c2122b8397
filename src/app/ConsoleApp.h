#pragma once

// The application object: runs the main window modally and ends the process when it closes.

class CConsoleDlg;
class IWindowPort;

// What the view layer provides to run the main window.
class IMainWindowHost {
public:
    virtual ~IMainWindowHost() = default;
    // Creates the main window's controls (not yet shown) and returns its port.
    virtual IWindowPort& CreateMainWindow() = 0;
    // Connects the window's events to `dlg`, runs its opening sequence, shows the window and
    // returns the modal result once a closing path has ended it.
    virtual int RunModal(CConsoleDlg& dlg) = 0;
    virtual void DestroyMainWindow() = 0;
};

class CConsoleApp {
public:
    // Returns false, so that the process ends when the main window has closed.
    bool InitInstance(IMainWindowHost& host);
};
