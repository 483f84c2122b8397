#include "win32/Win32UiThread.h"

#include <algorithm>

#include "platform/Event.h"

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
// While handles are watched, a timer of the task window looks at them also inside the system's
// own modal loops (a message box, a modal dialog), which wait on no handle of ours.
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchTimerMs = 50;
constexpr wchar_t kTaskWindowClass[] = L"TillbridgeUiTasks";

}  // namespace

Win32UiThread::Win32UiThread() : m_threadId(::GetCurrentThreadId()) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = TaskWindowProc;
    cls.hInstance = ::GetModuleHandleW(nullptr);
    cls.lpszClassName = kTaskWindowClass;
    ::RegisterClassW(&cls);  // fails harmlessly once registered
    m_taskWindow = ::CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     cls.hInstance, nullptr);
    ::SetWindowLongPtrW(m_taskWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32UiThread::~Win32UiThread() {
    // Tasks still queued are dropped with the window: nothing is left to run them on.
    ::SetWindowLongPtrW(m_taskWindow, GWLP_USERDATA, 0);
    ::DestroyWindow(m_taskWindow);
}

LRESULT CALLBACK Win32UiThread::TaskWindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == kRunTasks || (message == WM_TIMER && wParam == kWatchTimer)) {
        auto* self = reinterpret_cast<Win32UiThread*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr) return 0;
        if (message == kRunTasks) {
            self->RunTasks();
        } else {
            self->DispatchWatches();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void Win32UiThread::RunTasks() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        tasks.swap(m_tasks);
        m_taskPosted = false;
    }
    for (auto& task : tasks) task();
}

void Win32UiThread::PostToUiThread(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_tasks.push_back(std::move(task));
    if (!m_taskPosted) m_taskPosted = ::PostMessageW(m_taskWindow, kRunTasks, 0, 0) != FALSE;
}

bool Win32UiThread::SendToUiThread(std::function<void()> task, int timeoutMs) {
    if (::GetCurrentThreadId() == m_threadId) {
        task();  // waiting for our own queue would only time out
        return true;
    }
    // The done event belongs to the task, so a task that runs after the sender gave up still
    // has it.
    auto done = std::make_shared<platform::Event>();
    PostToUiThread([task = std::move(task), done] {
        task();
        done->Set();
    });
    return done->Wait(timeoutMs);
}

void Win32UiThread::WatchHandle(platform::WaitHandle handle, std::function<void()> onReadable) {
    if (onReadable) {
        m_watches[handle] = std::make_shared<std::function<void()>>(std::move(onReadable));
    } else {
        m_watches.erase(handle);
    }
    if (m_watches.empty()) {
        ::KillTimer(m_taskWindow, kWatchTimer);
    } else {
        ::SetTimer(m_taskWindow, kWatchTimer, kWatchTimerMs, nullptr);
    }
}

void Win32UiThread::AddDialog(HWND dialog) { m_dialogs.push_back(dialog); }

void Win32UiThread::RemoveDialog(HWND dialog) { std::erase(m_dialogs, dialog); }

void Win32UiThread::SetAccelerators(HWND window, HACCEL accelerators) {
    m_acceleratorWindow = accelerators != nullptr ? window : nullptr;
    m_accelerators = accelerators;
}

bool Win32UiThread::DispatchMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (m_accelerators != nullptr && message.hwnd != nullptr &&
            (message.hwnd == m_acceleratorWindow ||
             ::IsChild(m_acceleratorWindow, message.hwnd)) &&
            ::TranslateAcceleratorW(m_acceleratorWindow, m_accelerators, &message)) {
            continue;
        }
        const bool forDialog = std::any_of(m_dialogs.begin(), m_dialogs.end(), [&](HWND dialog) {
            return ::IsWindow(dialog) && ::IsDialogMessageW(dialog, &message);
        });
        if (forDialog) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

void Win32UiThread::DispatchWatches() {
    // A callback may end or start watches: each runs from a copy, and only while still watched.
    const auto watches = m_watches;
    for (const auto& [handle, callback] : watches) {
        const auto now = m_watches.find(handle);
        if (now == m_watches.end() || now->second != callback) continue;
        if (::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) (*callback)();
    }
}

int Win32UiThread::WaitOnce(std::span<const platform::WaitHandle> handles) {
    std::vector<HANDLE> all(handles.begin(), handles.end());
    const auto own = static_cast<DWORD>(all.size());
    if (own > 0) {
        // A handle signalled already wins over anything else.
        const DWORD ready = ::WaitForMultipleObjects(own, all.data(), FALSE, 0);
        if (ready < WAIT_OBJECT_0 + own) return static_cast<int>(ready - WAIT_OBJECT_0);
    }
    for (const auto& watch : m_watches) all.push_back(watch.first);
    if (all.size() >= MAXIMUM_WAIT_OBJECTS) return -2;
    // Wake mask 0xFF: keys, mouse, posted and sent messages, timers, paints and hot keys.
    const DWORD result = ::MsgWaitForMultipleObjectsEx(static_cast<DWORD>(all.size()), all.data(),
                                                       INFINITE, 0xFF, MWMO_INPUTAVAILABLE);
    if (result < WAIT_OBJECT_0 + own) return static_cast<int>(result - WAIT_OBJECT_0);
    if (result == WAIT_FAILED) return -2;
    return -1;
}

int Win32UiThread::WaitWithMessagePump(std::span<const platform::WaitHandle> handles) {
    for (const platform::WaitHandle handle : handles) {
        if (handle == platform::kNoWaitHandle) return -1;  // nothing could ever signal it
    }
    for (;;) {
        if (!DispatchMessages()) return -1;
        DispatchWatches();
        const int index = WaitOnce(handles);
        if (index >= 0) return index;
        if (index == -2) return -1;
    }
}

bool Win32UiThread::PumpUntil(const std::function<bool()>& done) {
    for (;;) {
        if (!DispatchMessages()) return false;
        DispatchWatches();
        if (done()) return true;
        if (WaitOnce({}) == -2) return false;
    }
}

bool Win32UiThread::PumpPending() {
    if (!DispatchMessages()) return false;
    DispatchWatches();
    return true;
}
