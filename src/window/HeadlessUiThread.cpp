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

int CHeadlessUiThread::RunPending() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tasks.swap(m_tasks);
        m_wake.Reset();
    }
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size());
}

int CHeadlessUiThread::WaitWithMessagePump(std::span<const platform::WaitHandle> handles) {
    std::vector<platform::WaitHandle> all(handles.begin(), handles.end());
    all.push_back(m_wake.Handle());
    for (;;) {
        RunPending();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_quit) {
                m_quit = false;  // taken from the queue, not put back
                return -1;
            }
        }
        const int index = platform::WaitForAny(all, -1);
        if (index < 0) return -1;
        if (index < static_cast<int>(handles.size())) return index;
    }
}

bool CHeadlessUiThread::RunUntil(platform::WaitHandle handle, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const platform::WaitHandle all[] = {handle, m_wake.Handle()};
    for (;;) {
        RunPending();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int index = platform::WaitForAny(all, left.count() > 0 ? int(left.count()) : 0);
        if (index == 0) return true;
        if (index != 1) return false;
    }
}
