#pragma once

// The user-interface thread port on Qt: the wait runs a nested event loop that watches the
// handles, and tasks from other threads arrive as queued calls on the application object.

#include "window/UiThreadPort.h"

class QtUiThread : public IUiThreadPort {
public:
    // UI thread only. Ends every wait under way with -1, the way a quit request ends them.
    static void QuitWaits();

    int WaitWithMessagePump(std::span<const platform::WaitHandle> handles) override;
    bool SendToUiThread(std::function<void()> task, int timeoutMs) override;
    void PostToUiThread(std::function<void()> task) override;
};
