#pragma once

// Pieces the Win32 implementation of the OS layer shares: the system's error texts, text
// conversions in the ANSI code page, and the checks that an object or a process belongs to the
// user this process runs as. Internal to the Windows files of the OS layer.

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// "what: <the system's message for `error`>".
std::string Failure(const std::string& what, DWORD error = ::GetLastError());

// Text in the system's ANSI code page to UTF-16 and back; empty on a failed conversion.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// True when the owner of the kernel object is this process's user (or the default owner its
// token gives new objects, which for an administrator is the Administrators group). An object
// without an owner passes: Wine records none.
bool OwnedByThisUser(HANDLE object);
// True when the process runs as this process's user.
bool ProcessOfThisUser(DWORD processId);
// This process's user as an SID string ("S-1-5-21-..."); "" when it cannot be read.
std::string UserSidText();

// The event a process's termination request waits on besides the console's events, so that a
// parent without a shared console (a launcher, a test runner) can ask its child to end.
std::wstring TerminationEventName(DWORD processId);

// A handle closed once, when the holder goes.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    HANDLE release() {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr) {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
        m_handle = handle;
    }
    explicit operator bool() const {
        return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

}  // namespace platform::win32
