#pragma once

// Runs an action a given time from now, on a thread of its own, unless finished first: keeps a
// call that outlasts its time-out from hanging its caller, or acts in the middle of a call.
// Watchdog does the same for many calls in turn on one thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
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

// One thread that runs an action once an armed deadline passes, armed and disarmed again and
// again: a time-out on every call of a long run without a thread per call. The action runs on
// the watchdog's thread; Disarm returns once it can no longer start.
class Watchdog {
public:
    Watchdog() : m_thread([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Runs `action` once `delay` has passed unless Disarm comes first; replaces one armed.
    void Arm(std::chrono::duration<double> delay, std::function<void()> action) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(delay);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_action = std::move(action);
            m_deadline = deadline;
            m_fired = false;
            // The thread sleeping until a later time (or for ever) must look again; one that
            // wakes before this deadline finds it by itself, so most calls wake nothing.
            wake = !m_sleepingUntil || *m_sleepingUntil > deadline;
        }
        if (wake) m_changed.notify_all();
    }
    // From now on the armed action never runs. True when it ran since the last Arm.
    bool Disarm() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_action = nullptr;
        return m_fired;
    }

private:
    using Clock = std::chrono::steady_clock;

    void Watch() {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            if (m_action && Clock::now() >= m_deadline) {
                m_fired = true;
                const std::function<void()> action = std::move(m_action);
                m_action = nullptr;
                action();
                continue;
            }
            if (m_action) {
                m_sleepingUntil = m_deadline;
                m_changed.wait_until(lock, m_deadline);
            } else if (m_sleepingUntil && Clock::now() < *m_sleepingUntil) {
                // Disarmed: sleep on until the time slept for, which a new Arm may still need.
                m_changed.wait_until(lock, *m_sleepingUntil);
            } else {
                m_sleepingUntil.reset();
                m_changed.wait(lock);
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_action;  // the armed action, or empty
    Clock::time_point m_deadline{};
    std::optional<Clock::time_point> m_sleepingUntil;  // the thread's wake-up, if it has one
    bool m_fired = false;
    bool m_stop = false;
    std::thread m_thread;  // last: starts once the members above exist
};

}  // namespace platform
