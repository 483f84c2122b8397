#include "platform/ReportEndpoint.h"

#include <algorithm>

namespace platform {
namespace {
constexpr std::size_t kHeaderBytes = 4;  // the 32-bit little-endian dwData
}  // namespace

bool ReportEndpoint::Takes(const std::vector<std::uint32_t>& taken, std::uint32_t dwData) {
    return taken.empty() || std::find(taken.begin(), taken.end(), dwData) != taken.end();
}

// The datagram form of a report: the same wherever a report travels as one run of bytes.
bool ReportEndpoint::Decode(std::string_view datagram, Report& report) {
    if (datagram.size() < kHeaderBytes || datagram.size() > kHeaderBytes + kMaxReportBytes) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.data());
    report.dwData =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    report.bytes.assign(datagram.substr(kHeaderBytes));
    report.droppedBytes = 0;
    return true;
}

}  // namespace platform
