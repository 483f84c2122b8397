#pragma once

// The control channel between the stand-in payment control and the checkout server simulator,
// named after the current object name space and the user, carrying length-prefixed frames (a
// 32-bit little-endian byte count, then the bytes). Both ends accept only a peer that runs under
// their own user.
// Linux: a Unix stream socket in the abstract name space; the peer's uid from its credentials.
// Windows: a named pipe "\\.\pipe\<space>.TillgateControl.<user SID>" open to this user only,
// the peer's user from its process token (GetNamedPipeClientProcessId,
// GetNamedPipeServerProcessId); the name is claimed with a named mutex, and the pipe exists only
// once the server opens it.

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Windows: a pipe has no half-close; the server's end waits until the client has read what
    // was written and then disconnects it (its reads end as Closed), the client's does nothing.
    void ShutdownWrite();
    // Ends a read waiting on this connection at once, as if the peer had closed; writing
    // still works. Safe from another thread.
    void ShutdownRead();

    // The peer's process id, from the credentials taken when the connection was made.
    int PeerProcess() const { return m_peerPid; }

private:
    friend class ControlListener;
    friend std::unique_ptr<ControlConnection> ConnectControlChannel(std::string* why);
    // Reads exactly `size` bytes into `out`; `got` tells how many arrived before a failure.
    using ReadExactly = std::function<ReadResult(char* out, std::size_t size, std::size_t& got)>;
    // The frame both platforms speak, read with the platform's `readExactly`: a 32-bit
    // little-endian length, then that many bytes.
    static ReadResult ReadLengthPrefixed(const ReadExactly& readExactly, std::string& frame,
                                         std::size_t maxBytes);
#ifdef _WIN32
    ControlConnection(void* pipe, int peerPid, bool server)
        : m_pipe(pipe), m_peerPid(peerPid), m_server(server) {}
    void* m_pipe;  // the pipe instance's handle, opened for overlapped I/O
    int m_peerPid;
    bool m_server;
    Event m_readShut;  // set by ShutdownRead
#else
    ControlConnection(int fd, int peerPid) : m_fd(fd), m_peerPid(peerPid) {}
    int m_fd;
    int m_peerPid;
#endif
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
    // Readable (signalled) while a connection waits.
    WaitHandle Handle() const;
    // Gives the name up at once: from now on a client is refused, as after the server has
    // ended, and Accept takes nothing. The connections taken stay as they are. On the thread
    // that accepts.
    void Close();

private:
#ifdef _WIN32
    explicit ControlListener(void* claim);
    // A new pipe instance waiting for the next client; the first also takes the pipe's name.
    bool Listen(bool first, std::string* why);
    void* m_claim;   // the named mutex that holds the name
    struct Waiting;  // the instance a client connects to next
    std::unique_ptr<Waiting> m_waiting;
    Event m_connected;  // signalled once a client is connected to it
#else
    explicit ControlListener(int fd) : m_fd(fd) {}
    int m_fd;
#endif
};

// Connects to the simulator of this user and name space. nullptr when none listens, or the
// listener runs under another user; `why` says which.
std::unique_ptr<ControlConnection> ConnectControlChannel(std::string* why = nullptr);

}  // namespace platform
