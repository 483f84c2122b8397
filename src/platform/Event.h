#pragma once

// An in-process event that a thread sets and another waits for, also while the user-interface
// thread handles its events: each event has a waitable handle the UI thread port can watch.
// Manual reset: once set it stays set until Reset.

#include <span>

namespace platform {

// Ready to read while its object is signalled (a descriptor on Linux).
using WaitHandle = int;

inline constexpr int kWaitTimeout = -2;
inline constexpr int kWaitFailed = -1;

class Event {
public:
    // A valid() false event could not get its handle from the system; Set and Wait then fail.
    explicit Event(bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool valid() const { return m_fd >= 0; }
    bool Set();
    bool Reset();
    bool IsSet() const;
    // Waits until the event is set; a negative timeout waits without limit.
    bool Wait(int timeoutMs) const;
    WaitHandle Handle() const { return m_fd; }

private:
    int m_fd = -1;
};

// Waits until one of `handles` is signalled and returns the lowest such index; kWaitTimeout
// when `timeoutMs` (negative: no limit) passed first; kWaitFailed when the wait failed.
int WaitForAny(std::span<const WaitHandle> handles, int timeoutMs);

}  // namespace platform
