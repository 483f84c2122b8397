#pragma once

// The UI thread port on the Windows message loop. Waits handle the thread's messages with
// MsgWaitForMultipleObjects (wake mask 0xFF), so WM_COPYDATA sent to the window arrives while
// the console waits for its worker; keyboard navigation of the modeless dialogs goes through
// IsDialogMessage. Tasks from other threads are posted to a message-only window of the thread,
// so they also run inside the system's modal loops (message boxes, modal dialogs); so do the
// watched handles, looked at there by a timer of the same window.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "win32/Win32Api.h"
#include "window/UiThreadPort.h"

class Win32UiThread : public IUiThreadPort {
public:
    // On the thread it stands for.
    Win32UiThread();
    ~Win32UiThread() override;
    Win32UiThread(const Win32UiThread&) = delete;
    Win32UiThread& operator=(const Win32UiThread&) = delete;

    int WaitWithMessagePump(std::span<const platform::WaitHandle> handles) override;
    bool SendToUiThread(std::function<void()> task, int timeoutMs) override;
    void PostToUiThread(std::function<void()> task) override;
    void WatchHandle(platform::WaitHandle handle, std::function<void()> onReadable) override;

    // Handles messages, tasks and watches until `done` holds. False when a quit message ended
    // the loop first (it is posted again for the loop above).
    bool PumpUntil(const std::function<bool()>& done);
    // Handles what waits now without blocking; false when a quit message was among it.
    bool PumpPending();

    // Modeless dialogs whose keys (Tab, Enter, Escape, mnemonics) the dialog manager handles.
    void AddDialog(HWND dialog);
    void RemoveDialog(HWND dialog);
    // Keys of `window` and its controls that are its accelerators (WM_COMMAND with a high word
    // of 1 to it), before the dialog manager sees them; nullptr removes them.
    void SetAccelerators(HWND window, HACCEL accelerators);

private:
    static LRESULT CALLBACK TaskWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunTasks();
    bool DispatchMessages();
    void DispatchWatches();
    // `handles` signalled: its index; otherwise -1 after messages or a watch woke the thread,
    // or -2 when the wait failed.
    int WaitOnce(std::span<const platform::WaitHandle> handles);

    DWORD m_threadId;
    HWND m_taskWindow = nullptr;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
    bool m_taskPosted = false;
    // UI thread only.
    std::map<platform::WaitHandle, std::shared_ptr<std::function<void()>>> m_watches;
    std::vector<HWND> m_dialogs;
    HWND m_acceleratorWindow = nullptr;
    HACCEL m_accelerators = nullptr;
};
