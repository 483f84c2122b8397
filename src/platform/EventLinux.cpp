/*
 * Builds a manual-reset event on an eventfd counter: above 0 is set, 0 is reset. Set adds 1 and
 * Reset reads the counter empty, while IsSet and Wait only poll it through WaitForAny, so looking
 * never clears the event.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/Event.h"

namespace platform {

Event::Event(bool initiallySet)
    : m_handle(::eventfd(initiallySet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Event::~Event() {
    if (m_handle >= 0) ::close(m_handle);
}

bool Event::Set() {
    const std::uint64_t one = 1;
    if (m_handle < 0) return false;
    // A counter already at its limit still reads as set; EAGAIN is success here.
    return ::write(m_handle, &one, sizeof one) == sizeof one || errno == EAGAIN;
}

bool Event::Reset() {
    std::uint64_t value = 0;
    if (m_handle < 0) return false;
    // One read takes the whole counter: after three Sets it returns 3 and leaves 0. When the event
    // is not set, the non-blocking read gives EAGAIN, which is success too.
    return ::read(m_handle, &value, sizeof value) == sizeof value || errno == EAGAIN;
}

bool Event::IsSet() const {
    const WaitHandle handle = m_handle;
    return m_handle >= 0 && WaitForAny({&handle, 1}, 0) == 0;
}

bool Event::Wait(int timeoutMs) const {
    const WaitHandle handle = m_handle;
    return m_handle >= 0 && WaitForAny({&handle, 1}, timeoutMs) == 0;
}

int WaitForAny(std::span<const WaitHandle> handles, int timeoutMs) {
    std::vector<pollfd> fds(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i) fds[i] = {handles[i], POLLIN, 0};
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // 0 and negative values go to poll unchanged: look once, or wait without limit.
        int wait = timeoutMs;
        if (timeoutMs > 0) {
            // Rounded up: a wait never ends before its time-out has passed.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        if (ready == 0) return kWaitTimeout;
        // Scanned in order, so an error on handle 0 fails the wait even when handle 1 is ready.
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & POLLIN) return static_cast<int>(i);
            if (fds[i].revents & (POLLERR | POLLNVAL)) return kWaitFailed;
        }
    }
}

}  // namespace platform
