#pragma once

// Pushed status reports: a datagram socket in the abstract name space named after a window
// handle. A datagram is the 32-bit little-endian dwData followed by the report bytes. The
// receiving side accepts only datagrams whose sender runs under its own user id.
// The endpoint's name is "/<space>.TillbridgeReport.<handle>" (the object name space of
// ObjectNames.h), so tests on a private name space never meet a running console.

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

    // Binds the endpoint of `windowHandle` (in the current object name space). nullptr when
    // the name is taken or the socket cannot be made; `why` then says what failed.
    static std::unique_ptr<ReportEndpoint> Bind(unsigned long windowHandle,
                                                std::string* why = nullptr);

    // Readable while a datagram waits.
    WaitHandle Handle() const { return m_fd; }

    struct Report {
        std::uint32_t dwData = 0;
        std::string bytes;
    };
    // Takes the next datagram without blocking. False when none waits. Datagrams that are
    // short (under 4 bytes), oversized or from another user are dropped and the next is taken.
    bool Receive(Report& report);
    // One datagram's bytes as a report: false for one too short to hold dwData or longer than
    // a report may be.
    static bool Decode(std::string_view datagram, Report& report);

    // Sends one report to the endpoint of `windowHandle`. False when there is no such endpoint,
    // the report is too long or the send failed. A receiver whose queue is full is waited for
    // at most kSendTimeoutMs, so a console that does not read cannot stall the sender.
    static bool Send(unsigned long windowHandle, std::uint32_t dwData, std::string_view bytes);
    static constexpr int kSendTimeoutMs = 1000;

private:
    explicit ReportEndpoint(int fd);
    int m_fd;
    std::vector<char> m_buffer;  // room for the largest datagram
};

}  // namespace platform
