#pragma once

// The control channel between the stand-in payment control and the checkout server simulator:
// a Unix stream socket in the abstract name space, named after the current object name space
// and the user, carrying length-prefixed frames (a 32-bit little-endian byte count, then the
// bytes). Both ends accept only a peer that runs under their own user id.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Event.h"

namespace platform {

// The largest frame either end reads; a longer one is refused without reading its bytes.
inline constexpr std::size_t kMaxControlFrameBytes = 1024 * 1024;

// The channel's name for the current name space and user, printable ("@" for the leading NUL).
std::string ControlChannelName();

class ControlConnection {
public:
    ~ControlConnection();
    ControlConnection(const ControlConnection&) = delete;
    ControlConnection& operator=(const ControlConnection&) = delete;

    enum class ReadResult {
        Frame,      // a whole frame is in `frame`
        Closed,     // the peer closed the connection before the first byte of a frame
        Truncated,  // the peer closed it inside a frame
        Oversize,   // the announced length is above the limit; the bytes were not read
        TimedOut,   // the frame was not complete within the time-out
        Failed,     // the socket reported an error
    };
    // Reads one frame. A negative time-out waits without limit (the peer's death still ends
    // the wait at once, as the system closes its end).
    ReadResult ReadFrame(std::string& frame, int timeoutMs,
                         std::size_t maxBytes = kMaxControlFrameBytes);
    // Writes one frame. False when the peer is gone or the frame is above the limit.
    bool WriteFrame(std::string_view bytes);
    // Writes bytes without a frame around them: lets a probe send broken frames.
    bool WriteRaw(std::string_view bytes);
    // Tells the peer that nothing more will be written; reading still works.
    void ShutdownWrite();
    // Ends a read waiting on this connection at once, as if the peer had closed; writing
    // still works. Safe from another thread.
    void ShutdownRead();

    // The peer's process id, from the credentials taken when the connection was made.
    int PeerProcess() const { return m_peerPid; }
    // Readable while bytes (or the peer's end) wait.
    WaitHandle Handle() const { return m_fd; }

private:
    friend class ControlListener;
    friend std::unique_ptr<ControlConnection> ConnectControlChannel(std::string* why);
    ControlConnection(int fd, int peerPid) : m_fd(fd), m_peerPid(peerPid) {}
    int m_fd;
    int m_peerPid;
};

class ControlListener {
public:
    ~ControlListener();
    ControlListener(const ControlListener&) = delete;
    ControlListener& operator=(const ControlListener&) = delete;

    // Takes the channel's name without accepting connections yet: a client that connects is
    // refused until Open, so a server can make everything it serves with first. nullptr when
    // the name is taken (a simulator of this user and name space is running) or the socket
    // cannot be made; `why` says which.
    static std::unique_ptr<ControlListener> Claim(std::string* why = nullptr,
                                                  bool* nameTaken = nullptr);
    // Starts accepting connections. False with `why` when it cannot.
    bool Open(std::string* why = nullptr);
    // Takes the next waiting connection without blocking. nullptr when none waits, or when
    // its peer runs under another user (that connection is closed at once).
    std::unique_ptr<ControlConnection> Accept();
    // Readable while a connection waits.
    WaitHandle Handle() const { return m_fd; }

private:
    explicit ControlListener(int fd) : m_fd(fd) {}
    int m_fd;
};

// Connects to the simulator of this user and name space. nullptr when none listens, or the
// listener runs under another user; `why` says which.
std::unique_ptr<ControlConnection> ConnectControlChannel(std::string* why = nullptr);

}  // namespace platform
