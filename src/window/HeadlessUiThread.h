#pragma once

// The user-interface thread of a window without a display: a task queue that the owning thread
// runs while it waits. Tasks posted or sent from other threads run there in order.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Event.h"
#include "window/UiThreadPort.h"

class CHeadlessUiThread : public IUiThreadPort {
public:
    CHeadlessUiThread();
    ~CHeadlessUiThread() override;

    int WaitWithMessagePump(std::span<const platform::WaitHandle> handles) override;
    bool SendToUiThread(std::function<void()> task, int timeoutMs) override;
    void PostToUiThread(std::function<void()> task) override;
    void WatchHandle(platform::WaitHandle handle, std::function<void()> onReadable) override;

    // Owning thread: runs every task queued so far, then the callbacks of the watched handles
    // that are readable. Returns how many tasks and callbacks ran.
    int RunPending();
    // Owning thread: runs tasks as they come until `handle` is signalled or `timeoutMs` passed.
    // True when it was signalled.
    bool RunUntil(platform::WaitHandle handle, int timeoutMs);
    // Any thread: asks the thread to quit; the wait under way (or the next one) returns -1.
    void Quit();

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
    platform::Event m_wake;
    // Owning thread only.
    std::map<platform::WaitHandle, std::shared_ptr<std::function<void()>>> m_watches;

    int DispatchWatches();
    // `handles`, then the wake event, then the watched handles.
    std::vector<platform::WaitHandle> WaitSet(std::span<const platform::WaitHandle> handles) const;
};
