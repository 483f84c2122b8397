// tillbridge-console.exe: the console on Windows.

#include "app/ConsoleApp.h"
#include "win32/Win32Api.h"
#include "win32/Win32MainWindowHost.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);

    Win32MainWindowHost host;
    return CConsoleApp().Run(host);
}
