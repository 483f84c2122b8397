#include <windows.h>
// The OS layer's own function of that name, not the Win32 macro.
#undef SetEnvironmentVariable

#include <cstdlib>
#include <vector>

#include "platform/Process.h"
#include "platform/Win32Support.h"

namespace platform {

std::string UserName(std::size_t bufferSize) {
    // GetUserNameA into a buffer of the given size, as the console has always asked for it: a
    // name that does not fit with its NUL fails and gives the empty text.
    std::vector<char> buffer(bufferSize > 0 ? bufferSize : 1);
    DWORD size = static_cast<DWORD>(bufferSize);
    if (bufferSize == 0 || !::GetUserNameA(buffer.data(), &size)) return {};
    return std::string(buffer.data());
}

std::uint32_t TickCount() { return static_cast<std::uint32_t>(::GetTickCount()); }

namespace {

constexpr wchar_t kMessageWindowClass[] = L"TillbridgeMessageWindow";

bool RegisterMessageWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kMessageWindowClass;
        return ::RegisterClassExW(&windowClass) != 0 ||
               ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

unsigned long NewWindowHandle() {
    if (!RegisterMessageWindowClass()) return 0;
    const HWND window = ::CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // Window handles keep to 32 bits on 64-bit Windows, so the number carries the whole handle.
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    // Both the C runtime's copy, which getenv reads, and the process's block, which children
    // inherit. The C runtime has no empty variable: an empty value removes it.
    return ::_putenv_s(name.c_str(), value.c_str()) == 0 &&
           ::SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
}

bool UnsetEnvironmentVariable(const std::string& name) { return SetEnvironmentVariable(name, ""); }

int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

std::string ExecutableDirectory() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            const std::string exe(path.data(), n);
            const auto separator = exe.find_last_of("\\/");
            return separator == std::string::npos ? std::string() : exe.substr(0, separator);
        }
        path.resize(path.size() * 2);
    }
}

namespace {

HANDLE g_terminationEvent = nullptr;
LONG g_terminationRequests = 0;

BOOL WINAPI OnConsoleControl(DWORD) {
    // Runs on a thread of its own: the first request wakes the program, a second ends it.
    if (::InterlockedIncrement(&g_terminationRequests) > 1) ::ExitProcess(STATUS_CONTROL_C_EXIT);
    ::SetEvent(g_terminationEvent);
    return TRUE;
}

}  // namespace

WaitHandle InstallTerminationRequest() {
    if (g_terminationEvent != nullptr) return g_terminationEvent;
    // Named, so that ChildProcess::Signal of a parent reaches it too.
    g_terminationEvent = ::CreateEventW(
        nullptr, TRUE, FALSE, win32::TerminationEventName(::GetCurrentProcessId()).c_str());
    if (g_terminationEvent == nullptr) return kNoWaitHandle;
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        ::CloseHandle(g_terminationEvent);
        g_terminationEvent = nullptr;
        return kNoWaitHandle;
    }
    return g_terminationEvent;
}

}  // namespace platform
