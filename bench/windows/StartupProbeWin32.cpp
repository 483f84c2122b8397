// Start-up probe of the Windows console: time from starting a process to its first window
// painting, for the console (the view library's window, opening sequence included) and for a
// bare dialog of the same size from an in-memory template, in the same run. Each sample is a
// fresh process, started alternately, so loading and the view's set-up count for both.
//
//   WinStartupBench.exe [runs]        (under Wine, with the prefix's server already running)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ConsoleApp.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32Api.h"
#include "win32/Win32MainWindowHost.h"
#include "window/ControlTable.h"

namespace {

// The first WM_PAINT taken for a window whose top-level window is visible: the window is on
// the screen. Reports it on stdout and ends the process at once, so teardown is not counted.
LRESULT CALLBACK OnMessageTaken(int code, WPARAM removal, LPARAM message) {
    const MSG* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && msg->message == WM_PAINT && msg->hwnd != nullptr &&
        ::IsWindowVisible(::GetAncestor(msg->hwnd, GA_ROOT))) {
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "shown\n", 6, &written, nullptr);
        ::TerminateProcess(::GetCurrentProcess(), 0);
    }
    return ::CallNextHookEx(nullptr, code, removal, message);
}

INT_PTR CALLBACK BareDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

int RunProbe(bool console) {
    ::SetWindowsHookExW(WH_GETMESSAGE, OnMessageTaken, nullptr, ::GetCurrentThreadId());
    if (console) {
        // As tillbridge.exe's own start.
        INITCOMMONCONTROLSEX controls{
            sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        ::InitCommonControlsEx(&controls);
        Win32MainWindowHost host;
        CConsoleApp().InitInstance(host);
    } else {
        const DialogTemplate t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                               {0, 0, kConsoleWidthDlu, kConsoleHeightDlu}, L"", L"MS Sans Serif",
                               8);
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), nullptr, BareDialogProc, 0);
    }
    return 1;  // never shown
}

// Milliseconds from CreateProcess to the child's report, or -1 when it reported nothing.
double SampleMs(const std::wstring& self, const wchar_t* mode) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    std::wstring command = L"\"" + self + L"\" --probe " + mode;
    PROCESS_INFORMATION process{};
    const auto start = std::chrono::steady_clock::now();
    const BOOL started = ::CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    char buffer[16] = {};
    DWORD n = 0;
    const BOOL read = started && ::ReadFile(readEnd, buffer, sizeof buffer - 1, &n, nullptr);
    const auto end = std::chrono::steady_clock::now();
    ::CloseHandle(readEnd);
    if (!started) return -1;
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (!read || n < 5 || std::string(buffer, 5) != "shown") return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--probe") {
        return RunProbe(std::string(argv[2]) == "console");
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
    wchar_t selfPath[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, selfPath, MAX_PATH * 4);
    const std::wstring self = selfPath;
    // The console keeps settings.dat and its log directory in the working directory.
    const auto dir = std::filesystem::temp_directory_path() / "tillbridge-startup-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    std::vector<double> bare, console;
    SampleMs(self, L"bare");  // warm the file cache for both
    SampleMs(self, L"console");
    for (int i = 0; i < runs; ++i) {
        bare.push_back(SampleMs(self, L"bare"));
        console.push_back(SampleMs(self, L"console"));
    }
    const auto failed = [](const std::vector<double>& v) {
        return std::count(v.begin(), v.end(), -1.0) > 0;
    };
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    if (failed(bare) || failed(console)) {
        std::fprintf(stderr, "a probe did not show its window\n");
        return 1;
    }
    const double bareMedian = Percentile(bare, 0.5), consoleMedian = Percentile(console, 0.5);
    std::printf("start-up to first window painted, %d runs each (ms)\n", runs);
    std::printf("  bare dialog : median %.1f  min %.1f  p90 %.1f\n", bareMedian,
                Percentile(bare, 0.0), Percentile(bare, 0.9));
    std::printf("  console     : median %.1f  min %.1f  p90 %.1f\n", consoleMedian,
                Percentile(console, 0.0), Percentile(console, 0.9));
    std::printf("  ratio of medians: %.2f\n", consoleMedian / bareMedian);
    // The same figures, one "figure NAME VALUE" line each, for bench/run.sh.
    std::printf("figure runs %d\n", runs);
    std::printf("figure bare_median_ms %.3f\n", bareMedian);
    std::printf("figure bare_p90_ms %.3f\n", Percentile(bare, 0.9));
    std::printf("figure console_median_ms %.3f\n", consoleMedian);
    std::printf("figure console_p90_ms %.3f\n", Percentile(console, 0.9));
    std::printf("figure ratio %.4f\n", consoleMedian / bareMedian);
    return 0;
}
