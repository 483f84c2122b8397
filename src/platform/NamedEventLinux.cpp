/*
 * Keeps an event shared between processes in one 32-bit word of shared memory and uses the futex
 * call to sleep and wake on it. Open and Create map the word through SharedMapping, Set stores 1
 * and wakes the sleepers, and Wait checks the word before each sleep.
 */
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/NamedEvent.h"
#include "platform/SharedMemoryLinux.h"

namespace platform {
namespace {

constexpr std::size_t kSize = sizeof(std::uint32_t);

// The operations passed in carry no FUTEX_PRIVATE_FLAG, because waiter and waker may be different
// processes.
long Futex(std::uint32_t* word, int op, std::uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

}  // namespace

// m_word points into the mapping and is valid only as long as m_mapping lives.
NamedEvent::NamedEvent(std::unique_ptr<SharedMapping> mapping)
    : m_mapping(std::move(mapping)), m_word(static_cast<std::uint32_t*>(m_mapping->data())) {}

NamedEvent::~NamedEvent() = default;

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& boundaryName, std::string* why) {
    auto mapping = SharedMapping::Open(boundaryName, kSize, why);
    return mapping ? std::unique_ptr<NamedEvent>(new NamedEvent(std::move(mapping))) : nullptr;
}

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& boundaryName, std::string* why) {
    auto mapping = SharedMapping::Create(boundaryName, kSize, why);
    return mapping ? std::unique_ptr<NamedEvent>(new NamedEvent(std::move(mapping))) : nullptr;
}

bool NamedEvent::Unlink() { return m_mapping->Unlink(); }

bool NamedEvent::IsCurrent() const { return m_mapping->StillNamed(); }

bool NamedEvent::Set() {
    // Stored before the wake: a waiter woken earlier would still read 0 and go back to sleep.
    std::atomic_ref<std::uint32_t>(*m_word).store(1);
    Futex(m_word, FUTEX_WAKE, INT32_MAX, nullptr);
    return true;
}

bool NamedEvent::Reset() {
    std::atomic_ref<std::uint32_t>(*m_word).store(0);
    return true;
}

// Any value but 0 reads as set, so a stray value written by another process never leaves Wait
// spinning on a word the futex will not sleep on.
bool NamedEvent::IsSet() const { return std::atomic_ref<std::uint32_t>(*m_word).load() != 0; }

bool NamedEvent::Wait(int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!IsSet()) {
        timespec wait{};
        timespec* waitPtr = nullptr;
        if (timeoutMs >= 0) {
            // The futex time-out is relative, so the rest is worked out before each sleep: 2,500
            // ms left becomes 2 s and 500,000,000 ns. The futex result is ignored, since the loop
            // checks the word and the deadline again after every return.
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) return false;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = static_cast<time_t>(ns / 1000000000);
            wait.tv_nsec = static_cast<long>(ns % 1000000000);
            waitPtr = &wait;
        }
        // Sleeps only while the word is still 0; a Set in between makes this return at once.
        Futex(m_word, FUTEX_WAIT, 0, waitPtr);
    }
    return true;
}

}  // namespace platform
