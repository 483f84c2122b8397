#pragma once

// A worker thread whose end can be waited for like any other handle: Ended() is signalled once
// the body has returned. Start reports a system that cannot create a thread as false instead of
// throwing.

#include <functional>
#include <thread>

#include "platform/Event.h"

namespace platform {

class Thread {
public:
    Thread() = default;
    // Waits for a running body to return: a thread object never outlives its thread.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs `body` on a new thread with the default stack. False when the thread cannot be
    // created (or was already started); the body then never runs.
    bool Start(std::function<void()> body);
    // Signalled once the body has returned.
    WaitHandle EndedHandle() const { return m_ended.Handle(); }
    bool HasEnded() const { return m_ended.IsSet(); }
    // Waits up to `timeoutMs` (negative: no limit) for the body to return; true once it has.
    bool WaitEnded(int timeoutMs) const { return m_ended.Wait(timeoutMs); }
    // Waits for the body to return. Safe to call more than once.
    void Join();

private:
    Event m_ended;
    std::thread m_thread;
};

// Test aid: the next `count` calls of Thread::Start fail as if the system had no thread left.
void FailThreadStartsForTesting(int count);

}  // namespace platform
