#include <windows.h>

#include <chrono>
#include <vector>

#include "platform/Event.h"

namespace platform {

Event::Event(bool initiallySet)
    : m_handle(::CreateEventW(nullptr, TRUE, initiallySet ? TRUE : FALSE, nullptr)) {}

Event::~Event() {
    if (m_handle != kNoWaitHandle) ::CloseHandle(m_handle);
}

bool Event::Set() { return m_handle != kNoWaitHandle && ::SetEvent(m_handle) != FALSE; }

bool Event::Reset() { return m_handle != kNoWaitHandle && ::ResetEvent(m_handle) != FALSE; }

// A plain wait: these never handle the thread's messages, so a worker that waits for its UI
// thread cannot run a message meant for a wait higher up its own stack.
bool Event::IsSet() const {
    return m_handle != kNoWaitHandle && ::WaitForSingleObject(m_handle, 0) == WAIT_OBJECT_0;
}

bool Event::Wait(int timeoutMs) const {
    if (m_handle == kNoWaitHandle) return false;
    return ::WaitForSingleObject(m_handle, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs)) ==
           WAIT_OBJECT_0;
}

namespace {

// Handles every message waiting in the thread's queue. False when a quit message was among
// them: it is posted again for the thread's own message loop, and the wait gives up.
bool DispatchWaitingMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

}  // namespace

int WaitForAny(std::span<const WaitHandle> handles, int timeoutMs) {
    // One slot of the system's limit is the message queue's.
    if (handles.size() >= MAXIMUM_WAIT_OBJECTS) return kWaitFailed;
    const std::vector<HANDLE> objects(handles.begin(), handles.end());
    const auto count = static_cast<DWORD>(objects.size());
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // The handles first: an object already signalled wins over the messages.
        if (count > 0) {
            const DWORD ready = ::WaitForMultipleObjects(count, objects.data(), FALSE, 0);
            if (ready < WAIT_OBJECT_0 + count) return static_cast<int>(ready - WAIT_OBJECT_0);
            if (ready == WAIT_FAILED) return kWaitFailed;
        }
        if (!DispatchWaitingMessages()) return kWaitFailed;
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            // Rounded up: a wait never ends before its time-out has passed.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
        }
        // Wake mask 0xFF: keys, mouse, posted and sent messages, timers, paints and hot keys.
        const DWORD result = ::MsgWaitForMultipleObjects(
            count, count > 0 ? objects.data() : nullptr, FALSE, wait, 0xFF);
        if (result < WAIT_OBJECT_0 + count) return static_cast<int>(result - WAIT_OBJECT_0);
        if (result == WAIT_OBJECT_0 + count) continue;  // messages: handle them, then wait again
        if (result == WAIT_TIMEOUT) {
            // Sent messages that woke nobody still go before the time-out is reported.
            if (!DispatchWaitingMessages()) return kWaitFailed;
            return kWaitTimeout;
        }
        return kWaitFailed;
    }
}

}  // namespace platform
