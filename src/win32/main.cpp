// tillbridge-console.exe: the console on Windows.

#include <cstdio>
#include <string>
#include <vector>

#include "app/ConsoleApp.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32Api.h"
#include "win32/Win32MainWindowHost.h"

namespace {

// A program of the Windows subsystem has no console of its own: started from one, what it
// writes on standard error and output (the start options' help and errors, a control that
// cannot be created) goes to that console, unless the streams were given to it already.
void WriteToTheStartingConsole() {
    if (::GetStdHandle(STD_ERROR_HANDLE) != nullptr || !::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    std::freopen("CONOUT$", "w", stderr);
    std::freopen("CONOUT$", "w", stdout);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    WriteToTheStartingConsole();
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    ConsoleRunOptions options;
    if (const auto status = ReadStartOptions(static_cast<int>(argv.size()), argv.data(), options)) {
        return *status;
    }

    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);

    Win32MainWindowHost host;
    return CConsoleApp(std::move(options)).Run(host);
}
