// Start-up probe of the Windows console: time from starting a process to its first window
// painting, in the same run: the console (the view library's window, opening sequence
// included); its floor, a DialogBoxIndirect of the very template the console's window is made
// from (the control table's 130 child windows) with no logic behind it; and an empty dialog of
// the same size and font, which shows what the child windows themselves cost. Each sample is a
// fresh process, started in turn, so loading and the view's set-up count for all three. Each
// probe writes its stages on stderr (milliseconds since its start was asked for): main entered,
// the common controls, the dialog's creation begun, its children made, shown, painted.
//
//   WinStartupBench.exe [runs]        (under Wine, with the prefix's server already running)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Percentile.h"
#include "app/ConsoleApp.h"
#include "win32/ConsoleLayout.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32Api.h"
#include "win32/Win32MainWindowHost.h"
#include "window/ControlTable.h"

namespace {

// The parent's clock reading when it started this probe (system time, 100 ns units), so each
// stage of the start-up can be reported on stderr as milliseconds since then.
unsigned long long g_started = 0;

unsigned long long SystemTime() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void Stage(const char* name) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "stage %s %.1f\n", name,
                                static_cast<double>(SystemTime() - g_started) / 1e4);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
}

// The first dialog's creation begins, its children are made, it is shown. Dialogs are of the
// system class #32770.
HWND g_first = nullptr;
int g_children = 0;  // child windows created until the dialog's initialisation

bool IsDialogClass(LPCWSTR name) {
    return IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) == 32770
                                : std::wstring_view(name) == L"#32770";
}

LRESULT CALLBACK OnCreation(int code, WPARAM window, LPARAM details) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(details);
    if (code == HCBT_CREATEWND && g_first == nullptr && IsDialogClass(create->lpcs->lpszClass)) {
        g_first = reinterpret_cast<HWND>(window);
        Stage("create");
    } else if (code == HCBT_CREATEWND && g_first != nullptr &&
               create->lpcs->hwndParent == g_first) {
        ++g_children;
    }
    return ::CallNextHookEx(nullptr, code, window, details);
}

LRESULT CALLBACK OnMessageSent(int code, WPARAM current, LPARAM message) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(message);
    if (code == HC_ACTION && msg->hwnd == g_first && g_first != nullptr) {
        if (msg->message == WM_INITDIALOG) {
            Stage("children");
            std::fprintf(stderr, "windows %d\n", g_children);
            std::fflush(stderr);
        }
        if (msg->message == WM_SHOWWINDOW && msg->wParam) Stage("show");
    }
    return ::CallNextHookEx(nullptr, code, current, message);
}

// The first WM_PAINT taken for a window whose top-level window is visible: the window is on
// the screen. Reports it on stdout and ends the process at once, so teardown is not counted.
LRESULT CALLBACK OnMessageTaken(int code, WPARAM removal, LPARAM message) {
    const MSG* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && msg->message == WM_PAINT && msg->hwnd != nullptr &&
        ::IsWindowVisible(::GetAncestor(msg->hwnd, GA_ROOT))) {
        Stage("painted");
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "shown\n", 6, &written, nullptr);
        ::TerminateProcess(::GetCurrentProcess(), 0);
    }
    return ::CallNextHookEx(nullptr, code, removal, message);
}

INT_PTR CALLBACK BareDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

int RunProbe(const std::string& mode) {
    Stage("main");
    ::SetWindowsHookExW(WH_CBT, OnCreation, nullptr, ::GetCurrentThreadId());
    ::SetWindowsHookExW(WH_CALLWNDPROC, OnMessageSent, nullptr, ::GetCurrentThreadId());
    ::SetWindowsHookExW(WH_GETMESSAGE, OnMessageTaken, nullptr, ::GetCurrentThreadId());
    // As tillbridge-console.exe's own start; the empty dialog needs no common controls.
    if (mode != "bare") {
        INITCOMMONCONTROLSEX controls{
            sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        ::InitCommonControlsEx(&controls);
        Stage("controls");
    }
    if (mode == "console") {
        Win32MainWindowHost host;
        CConsoleApp().InitInstance(host);
    } else if (mode == "floor") {
        const DialogTemplate t = ConsoleTemplate();
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), nullptr, BareDialogProc, 0);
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
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const auto start = std::chrono::steady_clock::now();
    std::wstring command =
        L"\"" + self + L"\" --probe " + mode + L" " + std::to_wstring(SystemTime());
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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--probe") {
        g_started = std::strtoull(argv[3], nullptr, 10);
        std::fprintf(stderr, "probe %s\n", argv[2]);
        std::fflush(stderr);
        return RunProbe(argv[2]);
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
    wchar_t selfPath[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, selfPath, MAX_PATH * 4);
    const std::wstring self = selfPath;
    // The console keeps settings.dat and its log directory in the working directory.
    const auto dir = std::filesystem::temp_directory_path() / "tillbridge-startup-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    std::vector<double> bare, widgets, console;
    // Warms the file cache for all three.
    for (const wchar_t* mode : {L"bare", L"floor", L"console"}) SampleMs(self, mode);
    for (int i = 0; i < runs; ++i) {
        bare.push_back(SampleMs(self, L"bare"));
        widgets.push_back(SampleMs(self, L"floor"));
        console.push_back(SampleMs(self, L"console"));
    }
    const auto failed = [](const std::vector<double>& v) {
        return std::count(v.begin(), v.end(), -1.0) > 0;
    };
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    if (failed(bare) || failed(widgets) || failed(console)) {
        std::fprintf(stderr, "a probe did not show its window\n");
        return 1;
    }
    const double bareMedian = Percentile(bare, 0.5), floorMedian = Percentile(widgets, 0.5),
                 consoleMedian = Percentile(console, 0.5);
    std::printf("start-up to first window painted, %d runs each (ms)\n", runs);
    std::printf("  empty dialog        : median %.1f  min %.1f  p90 %.1f\n", bareMedian,
                Percentile(bare, 0.0), Percentile(bare, 0.9));
    std::printf("  its template, bare  : median %.1f  min %.1f  p90 %.1f\n", floorMedian,
                Percentile(widgets, 0.0), Percentile(widgets, 0.9));
    std::printf("  console             : median %.1f  min %.1f  p90 %.1f\n", consoleMedian,
                Percentile(console, 0.0), Percentile(console, 0.9));
    std::printf("  console / template bare: %.2f; template bare / empty dialog: %.2f\n",
                consoleMedian / floorMedian, floorMedian / bareMedian);
    // The same figures, one "figure NAME VALUE" line each, for bench/run.sh.
    std::printf("figure runs %d\n", runs);
    std::printf("figure bare_median_ms %.3f\n", bareMedian);
    std::printf("figure bare_p90_ms %.3f\n", Percentile(bare, 0.9));
    std::printf("figure floor_median_ms %.3f\n", floorMedian);
    std::printf("figure floor_p90_ms %.3f\n", Percentile(widgets, 0.9));
    std::printf("figure console_median_ms %.3f\n", consoleMedian);
    std::printf("figure console_p90_ms %.3f\n", Percentile(console, 0.9));
    std::printf("figure ratio %.4f\n", consoleMedian / floorMedian);
    std::printf("figure floor_ratio %.4f\n", floorMedian / bareMedian);
    return 0;
}
