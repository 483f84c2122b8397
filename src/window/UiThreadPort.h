#pragma once

// The logic's view of the user-interface thread: waiting for a worker while the thread keeps
// handling its events, and handing work to the thread from others. The Qt view implements it
// with a nested event loop and queued calls; the headless window with a small task queue.

#include <functional>
#include <span>

#include "platform/Event.h"

class IUiThreadPort {
public:
    virtual ~IUiThreadPort() = default;

    // UI thread only. Handles the thread's events (paints, clicks, queued tasks) until one of
    // `handles` is signalled and returns its index; returns -1 when the application was asked
    // to quit during the wait (the request is not put back) or the wait failed. Handles that are
    // signalled already end the wait after the events waiting at the call have been handled.
    virtual int WaitWithMessagePump(std::span<const platform::WaitHandle> handles) = 0;

    // Any thread but the UI thread. Runs `task` on the UI thread and waits at most `timeoutMs`
    // for it to finish. Returns true when it ran within the time. A task that times out may
    // still run later: everything it captures must stay valid until then, so capture by value.
    virtual bool SendToUiThread(std::function<void()> task, int timeoutMs) = 0;

    // Any thread. Queues `task` for the UI thread and returns at once.
    virtual void PostToUiThread(std::function<void()> task) = 0;

    // Watching a descriptor (pushed status reports arrive this way).
    // UI thread only. From now on `onReadable` runs on the UI thread whenever `handle` is
    // readable, also during WaitWithMessagePump; an empty callback ends the watch. The callback
    // takes what it wants of the handle; while anything is left it is called again.
    virtual void WatchHandle(platform::WaitHandle handle, std::function<void()> onReadable) = 0;
};
