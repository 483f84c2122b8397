#include "platform/NamedEvent.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/ObjectNames.h"

namespace platform {
namespace {

constexpr std::size_t kSize = sizeof(std::uint32_t);

std::uint32_t* MapWord(int fd) {
    void* view = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<std::uint32_t*>(view);
}

void SetWhy(std::string* why, const std::string& what) {
    if (why != nullptr) *why = what + ": " + std::strerror(errno);
}

long Futex(std::uint32_t* word, int op, std::uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

}  // namespace

NamedEvent::~NamedEvent() { ::munmap(m_word, kSize); }

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& boundaryName, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        SetWhy(why, "open " + name);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kSize)) {
        errno = EINVAL;
        SetWhy(why, "size of " + name);
        ::close(fd);
        return nullptr;
    }
    std::uint32_t* word = MapWord(fd);
    if (word == nullptr) SetWhy(why, "map " + name);
    ::close(fd);
    if (word == nullptr) return nullptr;
    return std::unique_ptr<NamedEvent>(new NamedEvent(name, word));
}

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& boundaryName,
                                               std::string* why) {
    const std::string name = ObjectName(boundaryName);
    ::shm_unlink(name.c_str());
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetWhy(why, "create " + name);
        return nullptr;
    }
    ::fchmod(fd, 0600);  // the umask must not widen or narrow it
    std::uint32_t* word = nullptr;
    if (::ftruncate(fd, kSize) == 0) word = MapWord(fd);
    if (word == nullptr) {
        SetWhy(why, "size or map " + name);
        ::close(fd);
        ::shm_unlink(name.c_str());
        return nullptr;
    }
    ::close(fd);
    return std::unique_ptr<NamedEvent>(new NamedEvent(name, word));
}

bool NamedEvent::Unlink() { return ::shm_unlink(m_name.c_str()) == 0; }

bool NamedEvent::Set() {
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
