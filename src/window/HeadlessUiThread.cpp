/*
 * Stands in for a UI thread without any window system. Other threads queue tasks under the lock
 * and set the wake event; the thread that waits drains the queue, runs signalled watches and then
 * blocks on its handles, the wake event and the watched handles together. The watches are not
 * locked, so they belong to the waiting thread.
 */
#include "window/HeadlessUiThread.h"

#include <chrono>
#include <memory>
#include <vector>

CHeadlessUiThread::CHeadlessUiThread() = default;
CHeadlessUiThread::~CHeadlessUiThread() = default;

void CHeadlessUiThread::PostToUiThread(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.Set();
}

// Must come from another thread: on the waiting thread itself the task could not run until the
// timeout had passed.
bool CHeadlessUiThread::SendToUiThread(std::function<void()> task, int timeoutMs) {
    // The done event is shared with the task, so a task that runs after the sender gave up
    // still has it.
    auto done = std::make_shared<platform::Event>();
    PostToUiThread([task = std::move(task), done] {
        task();
        done->Set();
    });
    return done->Wait(timeoutMs);
}

void CHeadlessUiThread::Quit() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_wake.Set();
}

void CHeadlessUiThread::CancelQuit() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_quit = false;
}

void CHeadlessUiThread::WatchHandle(platform::WaitHandle handle, std::function<void()> onReadable) {
    if (onReadable) {
        m_watches[handle] = std::make_shared<std::function<void()>>(std::move(onReadable));
    } else {
        m_watches.erase(handle);
    }
}

int CHeadlessUiThread::DispatchWatches() {
    // A callback may end or start watches, so it runs from a copy and only while still watched.
    const auto watches = m_watches;
    int ran = 0;
    for (const auto& [handle, callback] : watches) {
        const platform::WaitHandle one = handle;
        const auto now = m_watches.find(handle);
        // Comparing the shared pointers also skips a callback that was replaced during this round.
        if (now == m_watches.end() || now->second != callback) continue;
        if (platform::WaitForAny({&one, 1}, 0) != 0) continue;
        (*callback)();
        ++ran;
    }
    return ran;
}

// The order fixes the meaning of a wait's index: with two handles, 0 and 1 are the caller's, 2 is
// the wake event and 3 onwards are watches.
std::vector<platform::WaitHandle> CHeadlessUiThread::WaitSet(
    std::span<const platform::WaitHandle> handles) const {
    std::vector<platform::WaitHandle> all(handles.begin(), handles.end());
    all.push_back(m_wake.Handle());
    for (const auto& watch : m_watches) all.push_back(watch.first);
    return all;
}

int CHeadlessUiThread::RunPending() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tasks.swap(m_tasks);
        // Resetting under the lock that empties the queue keeps a later post from losing its wake.
        // Tasks run after the lock is released, so they may post more, which wait for the next
        // round.
        m_wake.Reset();
    }
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size()) + DispatchWatches();
}

// Returns the index of a signalled handle, or -1 after a quit or a failed wait. Pending tasks run
// before the quit is looked at.
int CHeadlessUiThread::WaitWithMessagePump(std::span<const platform::WaitHandle> handles) {
    for (;;) {
        RunPending();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_quit) {
                m_quit = false;  // taken from the queue, not put back
                return -1;
            }
        }
        const int index = platform::WaitForAny(WaitSet(handles), -1);
        if (index < 0) return -1;
        if (index < static_cast<int>(handles.size())) return index;
    }
}

// Unlike WaitWithMessagePump, this leaves a pending quit untouched. With a timeout of 0 it still
// runs pending work once and polls the handle.
bool CHeadlessUiThread::RunUntil(platform::WaitHandle handle, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        RunPending();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int index =
            platform::WaitForAny(WaitSet({&handle, 1}), left.count() > 0 ? int(left.count()) : 0);
        if (index == 0) return true;
        // Timed out or failed; a wake or a watch goes round again while time is left.
        if (index < 1 || left.count() <= 0) return false;
    }
}
