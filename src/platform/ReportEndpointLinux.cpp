#include "platform/ReportEndpoint.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/ObjectNames.h"

namespace platform {
namespace {

constexpr std::size_t kHeaderBytes = 4;

// The abstract address of a window's endpoint: a NUL, then the object name.
bool EndpointAddress(unsigned long windowHandle, sockaddr_un& address, socklen_t& length) {
    const std::string name = ObjectName("Global\\TillbridgeReport." + std::to_string(windowHandle));
    address = {};
    address.sun_family = AF_UNIX;
    // The leading NUL takes one byte of sun_path, so with its 108 bytes a name of up to 107 fits.
    if (name.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // Every byte counted here is part of an abstract name, trailing zeros too, so the length stops
    // right after the name.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

// Reads errno, so call it before any cleanup that may change errno.
void SetWhy(std::string* why, const std::string& what) {
    if (why != nullptr) *why = what + ": " + std::strerror(errno);
}

// Closes descriptors a sender passed along; nobody here asked for them.
void CloseReceivedDescriptors(cmsghdr* header) {
    // cmsg_len includes the header: on a 64-bit system two descriptors give 24 - 16 = 8 bytes,
    // hence two rounds.
    const std::size_t bytes = header->cmsg_len - CMSG_LEN(0);
    for (std::size_t i = 0; i + sizeof(int) <= bytes; i += sizeof(int)) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header) + i, sizeof fd);
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace

ReportEndpoint::ReportEndpoint(int fd, std::vector<std::uint32_t> taken)
    : m_fd(fd), m_buffer(kHeaderBytes + kMaxReportBytes), m_taken(std::move(taken)) {}

// The abstract name goes with its socket, so the handle can be bound again without removing
// anything.
ReportEndpoint::~ReportEndpoint() { ::close(m_fd); }

WaitHandle ReportEndpoint::Handle() const { return m_fd; }

std::unique_ptr<ReportEndpoint> ReportEndpoint::Bind(unsigned long windowHandle, std::string* why,
                                                     std::vector<std::uint32_t> taken) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!EndpointAddress(windowHandle, address, length)) {
        errno = ENAMETOOLONG;
        SetWhy(why, "name of the report endpoint");
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetWhy(why, "report socket");
        return nullptr;
    }
    // Credentials ride on every datagram from the moment of binding.
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        SetWhy(why, "bind report endpoint " + std::to_string(windowHandle));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ReportEndpoint>(new ReportEndpoint(fd, std::move(taken)));
}

bool ReportEndpoint::Receive(Report& report) {
    const uid_t self = ::getuid();
    for (;;) {
        iovec part{m_buffer.data(), m_buffer.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t received =
            ::recvmsg(m_fd, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
        if (received < 0) {
            if (errno == EINTR) continue;
            return false;  // nothing waits (EAGAIN) or the socket failed
        }
        bool fromSelf = false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET) continue;
            if (header->cmsg_type == SCM_CREDENTIALS &&
                header->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                ucred sender{};
                std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
                fromSelf = sender.uid == self;
            } else if (header->cmsg_type == SCM_RIGHTS) {
                CloseReceivedDescriptors(header);
            }
        }
        const auto size = static_cast<std::size_t>(received);
        // Another user's datagram and a short one are dropped whole.
        if (!fromSelf || size < kHeaderBytes) continue;
        const bool oversized = (message.msg_flags & MSG_TRUNC) != 0 || size > m_buffer.size();
        if (!Decode(std::string_view(m_buffer.data(), oversized ? kHeaderBytes : size), report) ||
            !Takes(m_taken, report.dwData)) {
            continue;
        }
        // One too long for a report is dropped too, but the reader hears of it.
        report.droppedBytes = oversized ? size - kHeaderBytes : 0;
        return true;
    }
}

bool ReportEndpoint::Send(unsigned long windowHandle, std::uint32_t dwData,
                          std::string_view bytes) {
    if (bytes.size() > kMaxReportBytes) return false;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!EndpointAddress(windowHandle, address, length)) return false;
    // Left blocking, unlike the bound socket, so that a full receiver is waited for up to the
    // time-out.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // 1000 ms becomes 1 s and 0 µs.
    const timeval limit{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    // Lowest byte first, as Decode reads it: 0x01020304 goes out as 04 03 02 01.
    const unsigned char header[kHeaderBytes] = {
        static_cast<unsigned char>(dwData), static_cast<unsigned char>(dwData >> 8),
        static_cast<unsigned char>(dwData >> 16), static_cast<unsigned char>(dwData >> 24)};
    iovec parts[2] = {{const_cast<unsigned char*>(header), sizeof header},
                      {const_cast<char*>(bytes.data()), bytes.size()}};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = length;
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t sent = -1;
    do {
        sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    ::close(fd);
    // With nobody bound to the address sendmsg gives -1, which never matches; a 10-byte text must
    // give 14.
    return sent == static_cast<ssize_t>(sizeof header + bytes.size());
}

}  // namespace platform
