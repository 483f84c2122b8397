#include <windows.h>
// After windows.h, which it needs:
#include <sddl.h>

#include <chrono>

#include "platform/ControlChannel.h"
#include "platform/ObjectNames.h"
#include "platform/Win32Support.h"

namespace platform {
namespace {

constexpr DWORD kPipeBufferBytes = 64 * 1024;

// "<space>.TillgateControl.<user SID>": one channel per name space and user.
std::string ChannelBaseName() { return ObjectName("TillgateControl") + "." + win32::UserSidText(); }

std::string PipeName() { return "\\\\.\\pipe\\" + ChannelBaseName(); }

void SetWhy(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
}

// A security descriptor that lets this user alone at the pipe; freed when the holder goes.
class UserOnlySecurity {
public:
    // In the SDDL text, "P" keeps inherited entries out and the single entry grants GENERIC_ALL to
    // the user's SID.
    UserOnlySecurity() {
        const std::string sddl = "D:P(A;;GA;;;" + win32::UserSidText() + ")";
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                   &m_descriptor, nullptr)) {
            m_attributes.lpSecurityDescriptor = m_descriptor;
        }
    }
    ~UserOnlySecurity() {
        if (m_descriptor != nullptr) ::LocalFree(m_descriptor);
    }
    // A copy would free the same descriptor twice.
    UserOnlySecurity(const UserOnlySecurity&) = delete;
    UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;
    SECURITY_ATTRIBUTES* get() { return m_descriptor != nullptr ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    // FALSE: child processes do not inherit the pipe handle.
    SECURITY_ATTRIBUTES m_attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

}  // namespace

std::string ControlChannelName() { return PipeName(); }

ControlConnection::~ControlConnection() { ::CloseHandle(m_pipe); }

ControlConnection::ReadResult ControlConnection::ReadFrame(std::string& frame, int timeoutMs,
                                                           std::size_t maxBytes) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const win32::Handle io(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!io) return ReadResult::Failed;
    // Reads exactly `size` bytes into `out`; `got` tells how many arrived before a failure.
    auto readExactly = [&](char* out, std::size_t size, std::size_t& got) -> ReadResult {
        got = 0;
        while (got < size) {
            if (m_readShut.IsSet()) return ReadResult::Closed;
            DWORD wait = INFINITE;
            if (timeoutMs >= 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) return ReadResult::TimedOut;
                wait = static_cast<DWORD>(left.count());
            }
            OVERLAPPED overlapped{};
            overlapped.hEvent = io.get();
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 20));
            DWORD n = 0;
            const bool done = ::ReadFile(m_pipe, out + got, want, nullptr, &overlapped);
            const DWORD started = done ? ERROR_SUCCESS : ::GetLastError();
            if (!done && started != ERROR_IO_PENDING) {
                // Failed at once: no operation was started, so there is no result to wait for.
                return started == ERROR_BROKEN_PIPE || started == ERROR_PIPE_NOT_CONNECTED
                           ? ReadResult::Closed
                           : ReadResult::Failed;
            }
            if (!done) {
                const HANDLE ends[] = {io.get(), m_readShut.Handle()};
                const DWORD woke = ::WaitForMultipleObjects(2, ends, FALSE, wait);
                if (woke != WAIT_OBJECT_0) ::CancelIoEx(m_pipe, &overlapped);
                if (!::GetOverlappedResult(m_pipe, &overlapped, &n, TRUE)) {
                    const DWORD error = ::GetLastError();
                    if (error == ERROR_OPERATION_ABORTED) {
                        return woke == WAIT_TIMEOUT ? ReadResult::TimedOut : ReadResult::Closed;
                    }
                    return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED
                               ? ReadResult::Closed
                               : ReadResult::Failed;
                }
            } else if (!::GetOverlappedResult(m_pipe, &overlapped, &n, TRUE)) {
                const DWORD error = ::GetLastError();
                return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED
                           ? ReadResult::Closed
                           : ReadResult::Failed;
            }
            got += n;
        }
        return ReadResult::Frame;
    };

    return ReadLengthPrefixed(readExactly, frame, maxBytes);
}

// Sends all the bytes or returns false, in which case part of them may already have gone out.
// There is no time-out: a peer that stops reading holds the caller here once the pipe's buffer is
// full.
bool ControlConnection::WriteRaw(std::string_view bytes) {
    const win32::Handle io(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!io) return false;
    while (!bytes.empty()) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = io.get();
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(m_pipe, bytes.data(), want, nullptr, &overlapped) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        if (!::GetOverlappedResult(m_pipe, &overlapped, &n, TRUE) || n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

// Does nothing on the client's end. On the server's end the flush waits until the client has read
// everything, since disconnecting throws unread bytes away. Disconnecting ends both directions, so
// no further request can be read afterwards.
void ControlConnection::ShutdownWrite() {
    if (!m_server) return;
    ::FlushFileBuffers(m_pipe);
    ::DisconnectNamedPipe(m_pipe);
}

// The event is never reset in this code, so it ends a pending read and makes later ones return
// Closed before they touch the pipe.
void ControlConnection::ShutdownRead() { m_readShut.Set(); }

struct ControlListener::Waiting {
    win32::Handle pipe;
    OVERLAPPED overlapped{};
    // The client came before ConnectNamedPipe: no overlapped operation was started, so its
    // OVERLAPPED says nothing.
    bool connectedAtOnce = false;
};

ControlListener::ControlListener(void* claim) : m_claim(claim) {}

ControlListener::~ControlListener() { Close(); }

void ControlListener::Close() {
    if (m_waiting && m_waiting->pipe && !m_waiting->connectedAtOnce) {
        ::CancelIoEx(m_waiting->pipe.get(), &m_waiting->overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(m_waiting->pipe.get(), &m_waiting->overlapped, &ignored, TRUE);
    }
    m_waiting.reset();
    if (m_claim != nullptr) ::CloseHandle(m_claim);
    m_claim = nullptr;
}

WaitHandle ControlListener::Handle() const { return m_connected.Handle(); }

std::unique_ptr<ControlListener> ControlListener::Claim(std::string* why, bool* nameTaken) {
    if (nameTaken != nullptr) *nameTaken = false;
    // System-wide like the pipe's name: one server per name space and user in every session.
    const std::string claimName = "Global\\" + ChannelBaseName();
    // The mutex is never locked; its mere existence is the claim. The system removes it with its
    // last handle, so a server that crashes leaves no stale claim behind.
    const HANDLE claim = ::CreateMutexA(nullptr, FALSE, claimName.c_str());
    if (claim == nullptr) {
        SetWhy(why, win32::Failure("claim " + ControlChannelName()));
        return nullptr;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(claim);
        if (nameTaken != nullptr) *nameTaken = true;
        SetWhy(why, win32::Failure("claim " + ControlChannelName(), ERROR_ALREADY_EXISTS));
        return nullptr;
    }
    return std::unique_ptr<ControlListener>(new ControlListener(claim));
}

bool ControlListener::Listen(bool first, std::string* why) {
    UserOnlySecurity security;
    auto waiting = std::make_unique<Waiting>();
    // The first instance also makes sure that nobody else holds the pipe's name.
    const DWORD firstInstance = first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0;
    waiting->pipe.reset(::CreateNamedPipeA(
        PipeName().c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | firstInstance,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, security.get()));
    if (!waiting->pipe) {
        SetWhy(why, win32::Failure("listen " + ControlChannelName()));
        return false;
    }
    m_connected.Reset();
    waiting->overlapped.hEvent = m_connected.Handle();
    if (!::ConnectNamedPipe(waiting->pipe.get(), &waiting->overlapped)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            waiting->connectedAtOnce = true;
            m_connected.Set();  // a client came between the creation and the call
        } else if (error != ERROR_IO_PENDING) {
            SetWhy(why, win32::Failure("listen " + ControlChannelName(), error));
            return false;
        }
    }
    m_waiting = std::move(waiting);
    return true;
}

// Calling it again while an instance is waiting changes nothing and succeeds.
bool ControlListener::Open(std::string* why) { return m_waiting || Listen(true, why); }

std::unique_ptr<ControlConnection> ControlListener::Accept() {
    while (m_waiting && m_connected.IsSet()) {
        std::unique_ptr<Waiting> taken = std::move(m_waiting);
        DWORD ignored = 0;
        const bool connected =
            taken->connectedAtOnce ||
            ::GetOverlappedResult(taken->pipe.get(), &taken->overlapped, &ignored, FALSE) ||
            ::GetLastError() == ERROR_PIPE_CONNECTED;
        // The next client's instance first, so that the name never goes away.
        Listen(false, nullptr);
        ULONG client = 0;
        if (!connected || !::GetNamedPipeClientProcessId(taken->pipe.get(), &client) ||
            !win32::ProcessOfThisUser(client)) {
            ::DisconnectNamedPipe(taken->pipe.get());  // another user's process is never served
            continue;
        }
        return std::unique_ptr<ControlConnection>(
            new ControlConnection(taken->pipe.release(), static_cast<int>(client), true));
    }
    return nullptr;
}

std::unique_ptr<ControlConnection> ConnectControlChannel(std::string* why) {
    const std::string name = PipeName();
    win32::Handle pipe;
    // Every instance busy: the server makes the next one as soon as it takes a client, but
    // clients that wait together race for it, so a busy pipe is tried again for up to 5 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // Identification only: the server may learn who we are, not act as us.
        pipe.reset(::CreateFileA(
            name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe) break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_PIPE_BUSY || std::chrono::steady_clock::now() >= deadline) {
            SetWhy(why, win32::Failure("connect " + name, error));
            return nullptr;
        }
        // An instance free, or 100 ms gone; one that another client took at once: a moment.
        if (!::WaitNamedPipeA(name.c_str(), 100)) ::Sleep(1);
    }
    // Requests go only to a server of our own user.
    ULONG server = 0;
    if (!::GetNamedPipeServerProcessId(pipe.get(), &server) || !win32::ProcessOfThisUser(server)) {
        SetWhy(why,
               win32::Failure("refused: another user listens on " + name, ERROR_ACCESS_DENIED));
        return nullptr;
    }
    return std::unique_ptr<ControlConnection>(
        new ControlConnection(pipe.release(), static_cast<int>(server), false));
}

}  // namespace platform
