#pragma once

// The user-interface thread port on Qt: the wait runs a nested event loop that watches the
// handles, and tasks from other threads arrive as queued calls on the application object.

#include <map>
#include <memory>

#include "window/UiThreadPort.h"

class QSocketNotifier;

class QtUiThread : public IUiThreadPort {
public:
    QtUiThread();
    ~QtUiThread() override;

    // Ends every wait under way with -1, the way a quit request ends them.
    static void QuitWaits();

    int WaitWithMessagePump(std::span<const platform::WaitHandle> handles) override;
    bool SendToUiThread(std::function<void()> task, int timeoutMs) override;
    void PostToUiThread(std::function<void()> task) override;
    void WatchHandle(platform::WaitHandle handle, std::function<void()> onReadable) override;

private:
    std::map<platform::WaitHandle, std::unique_ptr<QSocketNotifier>> m_watches;
    platform::WaitHandle m_dispatching = -1;  // the watch whose callback is running
};
