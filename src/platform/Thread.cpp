/*
 * Runs one body on a std::thread and sets an event as the body's last step, so a waiter can use a
 * timeout that a join does not offer.
 */
#include "platform/Thread.h"

#include <atomic>
#include <system_error>

namespace platform {
namespace {
std::atomic<int> g_failingStarts{0};
}  // namespace

void FailThreadStartsForTesting(int count) { g_failingStarts = count; }

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body) {
    if (m_thread.joinable() || !m_ended.valid()) return false;
    // Takes one failure off the count atomically: a lost race reloads `left`, so a count of 2
    // fails exactly two starts.
    for (int left = g_failingStarts.load(); left > 0;) {
        if (g_failingStarts.compare_exchange_weak(left, left - 1)) return false;
    }
    try {
        m_thread = std::thread([this, body = std::move(body)] {
            body();
            m_ended.Set();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::Join() {
    // A thread that joined itself would deadlock, so a call from the body returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

}  // namespace platform
