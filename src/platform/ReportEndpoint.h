#pragma once

// Pushed status reports to a window, by its handle.
// Linux: a datagram socket in the abstract name space named after the window handle. A datagram
// is the 32-bit little-endian dwData followed by the report bytes. The receiving side accepts
// only datagrams whose sender runs under its own user id. The endpoint's name is
// "/<space>.TillbridgeReport.<handle>" (the object name space of ObjectNames.h), so tests on a
// private name space never meet a running console.
// Windows: WM_COPYDATA sent to the window (an HWND) itself. Binding subclasses the window, so
// its thread copies each WM_COPYDATA with data (a non-null pointer and a non-zero length) and a
// dwData it takes into the endpoint's queue while it handles its messages (WaitForAny does),
// answering TRUE; any other record goes on to the window's own handling, whose default answer
// is 0. The endpoint's handle is an event signalled while the queue holds reports. Window
// handles are system-wide, so the name space plays no part. The bytes on the way are the
// machine's 8-bit text (platform/TextEncoding.h): Send and Receive convert the process's text
// to it and back, which matters only in a process that runs in UTF-8 on Windows.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Event.h"

namespace platform {

class ReportEndpoint {
public:
    // The largest report a datagram carries; a longer one is refused by Send and dropped
    // whole by Receive.
    static constexpr std::size_t kMaxReportBytes = 64 * 1024;

    ~ReportEndpoint();
    ReportEndpoint(const ReportEndpoint&) = delete;
    ReportEndpoint& operator=(const ReportEndpoint&) = delete;

    // Binds the endpoint of `windowHandle` (in the current object name space), taking reports
    // of the dwData values in `taken` (every value that fits 32 bits when it is empty); others
    // are dropped. nullptr when the name is taken or the socket cannot be made; `why` then says
    // what failed.
    // Windows: call it on the thread that owns the window; a window of another thread, one that
    // is no window and one bound already are refused. Destroy the endpoint on that thread too.
    static std::unique_ptr<ReportEndpoint> Bind(unsigned long windowHandle,
                                                std::string* why = nullptr,
                                                std::vector<std::uint32_t> taken = {});

    // Readable (signalled) while a report waits.
    WaitHandle Handle() const;

    struct Report {
        std::uint32_t dwData = 0;
        std::string bytes;
        // Not 0 for a report of a taken dwData that was longer than kMaxReportBytes: it was
        // dropped, `bytes` is empty, and this is its length, so the reader can say so.
        std::size_t droppedBytes = 0;
    };
    // Takes the next datagram without blocking. False when none waits. Datagrams that are
    // short (under 4 bytes), of a dwData not taken or from another user are dropped and the
    // next is taken; an oversized one of a taken dwData comes as its droppedBytes.
    // Windows: the next report the window received; an oversized one was refused (answered 0)
    // and comes as its droppedBytes.
    bool Receive(Report& report);
    // One datagram's bytes as a report: false for one too short to hold dwData or longer than
    // a report may be.
    static bool Decode(std::string_view datagram, Report& report);
    // Whether the dwData values `taken` (all when empty) hold `dwData`.
    static bool Takes(const std::vector<std::uint32_t>& taken, std::uint32_t dwData);

    // Sends one report to the endpoint of `windowHandle`. False when there is no such endpoint,
    // the report is too long or the send failed. A receiver whose queue is full is waited for
    // at most kSendTimeoutMs, so a console that does not read cannot stall the sender.
    // Windows: SendMessageTimeout(WM_COPYDATA), true when the window took the report; a window
    // whose thread handles no messages within kSendTimeoutMs fails the send.
    static bool Send(unsigned long windowHandle, std::uint32_t dwData, std::string_view bytes);
    static constexpr int kSendTimeoutMs = 1000;

private:
#ifdef _WIN32
    explicit ReportEndpoint(std::shared_ptr<struct ReportInbox> inbox)
        : m_inbox(std::move(inbox)) {}
    std::shared_ptr<ReportInbox> m_inbox;  // what the subclassed window copied out
    void* m_window = nullptr;              // the subclassed window (HWND)
#else
    ReportEndpoint(int fd, std::vector<std::uint32_t> taken);
    int m_fd;
    std::vector<char> m_buffer;  // room for the largest datagram
    std::vector<std::uint32_t> m_taken;  // empty: every dwData
#endif
};

}  // namespace platform
