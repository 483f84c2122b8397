#include <windows.h>

#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Win32Support.h"

namespace platform {

NamedEvent::~NamedEvent() { ::CloseHandle(m_event); }

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& boundaryName, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    // Full event access, not inherited by children.
    const HANDLE event = ::OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str());
    if (event == nullptr) {
        if (why != nullptr) *why = win32::Failure("open " + name);
        return nullptr;
    }
    return std::unique_ptr<NamedEvent>(new NamedEvent(event));
}

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& boundaryName, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    // Manual reset, created reset; the default security gives access to this user (and the
    // system's administrators) only.
    const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    if (event == nullptr) {
        if (why != nullptr) *why = win32::Failure("create " + name);
        return nullptr;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) ::ResetEvent(event);  // a leftover is reset
    return std::unique_ptr<NamedEvent>(new NamedEvent(event));
}

bool NamedEvent::Unlink() { return true; }

bool NamedEvent::IsCurrent() const {
    // The name leads to this event for as long as this handle holds it.
    return true;
}

bool NamedEvent::Set() { return ::SetEvent(m_event) != FALSE; }

bool NamedEvent::Reset() { return ::ResetEvent(m_event) != FALSE; }

bool NamedEvent::IsSet() const { return ::WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }

bool NamedEvent::Wait(int timeoutMs) const {
    return ::WaitForSingleObject(m_event, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs)) ==
           WAIT_OBJECT_0;
}

}  // namespace platform
