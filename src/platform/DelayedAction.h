#pragma once

// Runs an action a given time from now, on a thread of its own, unless finished first: keeps a
// call that outlasts its time-out from hanging its caller, or acts in the middle of a call.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class DelayedAction {
public:
    DelayedAction(std::chrono::duration<double> delay, std::function<void()> action)
        : m_thread([this, delay, action = std::move(action)] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_done.wait_for(lock, delay, [this] { return m_finished; })) {
                  m_fired = true;
                  action();
              }
          }) {}
    ~DelayedAction() {
        Finish();
        m_thread.join();
    }
    DelayedAction(const DelayedAction&) = delete;
    DelayedAction& operator=(const DelayedAction&) = delete;

    // From now on it never runs. True when it ran already.
    bool Finish() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
        m_done.notify_all();
        return m_fired;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;  // last: starts once the members above exist
};

}  // namespace platform
