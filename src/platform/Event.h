#pragma once

// An in-process event that a thread sets and another waits for, also while the user-interface
// thread handles its events: each event has a waitable handle the UI thread port can watch.
// Manual reset: once set it stays set until Reset.

#include <span>

namespace platform {

// Ready to read while its object is signalled: a descriptor on Linux, a handle of a waitable
// kernel object (HANDLE) on Windows.
#ifdef _WIN32
using WaitHandle = void*;
inline const WaitHandle kNoWaitHandle = nullptr;
#else
using WaitHandle = int;
inline constexpr WaitHandle kNoWaitHandle = -1;
#endif

inline constexpr int kWaitTimeout = -2;
inline constexpr int kWaitFailed = -1;

class Event {
public:
    // A valid() false event could not get its handle from the system; Set and Wait then fail.
    explicit Event(bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool valid() const { return m_handle != kNoWaitHandle; }
    bool Set();
    bool Reset();
    bool IsSet() const;
    // Waits until the event is set; a negative timeout waits without limit.
    bool Wait(int timeoutMs) const;
    WaitHandle Handle() const { return m_handle; }

private:
    WaitHandle m_handle = kNoWaitHandle;
};

// Waits until one of `handles` is signalled and returns the lowest such index; kWaitTimeout
// when `timeoutMs` (negative: no limit) passed first; kWaitFailed when the wait failed.
// On Windows the waiting thread handles its window messages meanwhile (sent ones such as
// WM_COPYDATA included), as a user-interface thread must; a quit message taken there is put
// back and ends the wait as failed.
int WaitForAny(std::span<const WaitHandle> handles, int timeoutMs);

}  // namespace platform
