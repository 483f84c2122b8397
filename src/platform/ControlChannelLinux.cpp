#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/ControlChannel.h"
#include "platform/ObjectNames.h"

namespace platform {
namespace {

// The abstract name: a NUL, then the per-user object name of the channel.
std::string AbstractName() {
    std::string name(1, '\0');
    name += ObjectName("TillgateControl");
    return name;
}

// "what <channel name>", built by appending (GCC 12 warns falsely on "literal" + temporary).
std::string About(const char* what) {
    std::string text = what;
    text += " ";
    text += ControlChannelName();
    return text;
}

socklen_t MakeAddress(sockaddr_un& address) {
    const std::string name = AbstractName();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.data(), length);
    // An abstract name has no terminator: every byte within the length counts. Passing sizeof
    // address instead would name a different socket, one padded with zeros. With the path at
    // offset 2, a NUL plus "abc" gives 2 + 4 = 6.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
}

// Reads errno, so it must be called before the close that follows a failure, which may change it.
void SetWhy(std::string* why, const std::string& what) {
    if (why != nullptr) *why = what + ": " + std::strerror(errno);
}

// The peer's credentials; false when they cannot be read.
bool PeerCredentials(int fd, ucred& credentials) {
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof credentials;
}

// send may take only part of the data, so the loop goes on with the rest: of 100 bytes with 60
// taken, 40 remain. After false, some bytes may already have gone out.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL: a peer that went away is a false result, never a SIGPIPE in the host.
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string ControlChannelName() {
    std::string name = "@";
    name += ObjectName("TillgateControl");
    return name;
}

ControlConnection::~ControlConnection() { ::close(m_fd); }

ControlConnection::ReadResult ControlConnection::ReadFrame(std::string& frame, int timeoutMs,
                                                           std::size_t maxBytes) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the header and the body together: of 1000 ms, a header that took 700
    // leaves the body 300.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Reads exactly `size` bytes into `out`; `got` tells how many arrived before a failure.
    auto readExactly = [&](char* out, std::size_t size, std::size_t& got) -> ReadResult {
        got = 0;
        while (got < size) {
            int wait = -1;
            if (timeoutMs >= 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                // The cast drops fractions, so less than 1 ms left counts as timed out. This also
                // keeps a negative number from poll, which would take it as no limit.
                if (left.count() <= 0) return ReadResult::TimedOut;
                wait = static_cast<int>(left.count());
            }
            pollfd entry{m_fd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, wait);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return ReadResult::Failed;
            }
            if (ready == 0) return ReadResult::TimedOut;
            const ssize_t n = ::recv(m_fd, out + got, size - got, 0);
            if (n < 0) {
                // Goes back to poll with the time that remains; the bytes read so far stay counted
                // in `got`.
                if (errno == EINTR || errno == EAGAIN) continue;
                // A peer that closes with unread data of ours pending shows up as a reset, which
                // is a close to the caller.
                return errno == ECONNRESET ? ReadResult::Closed : ReadResult::Failed;
            }
            // Also the result after ShutdownRead; ReadLengthPrefixed turns it into Truncated when
            // a frame had begun.
            if (n == 0) return ReadResult::Closed;
            got += static_cast<std::size_t>(n);
        }
        return ReadResult::Frame;
    };

    return ReadLengthPrefixed(readExactly, frame, maxBytes);
}

bool ControlConnection::WriteRaw(std::string_view bytes) {
    return WriteAll(m_fd, bytes.data(), bytes.size());
}

void ControlConnection::ShutdownWrite() { ::shutdown(m_fd, SHUT_WR); }

// Wakes a poll in another thread without closing the descriptor, so its number cannot be reused
// under that reader.
void ControlConnection::ShutdownRead() { ::shutdown(m_fd, SHUT_RD); }

ControlListener::~ControlListener() { Close(); }

void ControlListener::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

WaitHandle ControlListener::Handle() const { return m_fd; }

std::unique_ptr<ControlListener> ControlListener::Claim(std::string* why, bool* nameTaken) {
    if (nameTaken != nullptr) *nameTaken = false;
    // Non-blocking, so that Accept can return at once when no client waits.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetWhy(why, "socket");
        return nullptr;
    }
    sockaddr_un address;
    const socklen_t length = MakeAddress(address);
    // Binding alone reserves the name; until Open calls listen, a connect is refused. The kernel
    // frees an abstract name with its socket, so no file is left to remove after a crash.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        if (nameTaken != nullptr) *nameTaken = errno == EADDRINUSE;
        SetWhy(why, About("bind"));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ControlListener>(new ControlListener(fd));
}

bool ControlListener::Open(std::string* why) {
    if (::listen(m_fd, 64) == 0) return true;
    SetWhy(why, About("listen"));
    return false;
}

std::unique_ptr<ControlConnection> ControlListener::Accept() {
    while (m_fd >= 0) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return nullptr;
        }
        ucred credentials{};
        if (!PeerCredentials(fd, credentials) || credentials.uid != ::geteuid()) {
            ::close(fd);  // another user's process is never served
            continue;
        }
        return std::unique_ptr<ControlConnection>(new ControlConnection(fd, credentials.pid));
    }
    return nullptr;
}

std::unique_ptr<ControlConnection> ConnectControlChannel(std::string* why) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetWhy(why, "socket");
        return nullptr;
    }
    sockaddr_un address;
    const socklen_t length = MakeAddress(address);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        SetWhy(why, About("connect"));
        ::close(fd);
        return nullptr;
    }
    // An abstract name can be bound by anyone: requests go only to a server of our own user.
    ucred credentials{};
    if (!PeerCredentials(fd, credentials) || credentials.uid != ::geteuid()) {
        // A uid that differs sets no errno, so SetWhy is given one to describe.
        errno = EPERM;
        SetWhy(why, About("refused: another user listens on"));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ControlConnection>(new ControlConnection(fd, credentials.pid));
}

}  // namespace platform
