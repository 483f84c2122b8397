/*
 * Turns a byte stream into frames and back. The reader asks its callback for the four length
 * bytes, then for the body, and judges a close by where it fell. The writer sends length and body
 * as two raw writes, so two threads writing to one connection could mix their frames.
 */
#include "platform/ControlChannel.h"

// The framing of the control channel, the same on both platforms; each platform's file moves
// the bytes.

namespace platform {

ControlConnection::ReadResult ControlConnection::ReadLengthPrefixed(const ReadExactly& readExactly,
                                                                    std::string& frame,
                                                                    std::size_t maxBytes) {
    frame.clear();
    unsigned char header[4];
    std::size_t got = 0;
    ReadResult result = readExactly(reinterpret_cast<char*>(header), sizeof header, got);
    if (result == ReadResult::Closed && got > 0) return ReadResult::Truncated;
    if (result != ReadResult::Frame) return result;
    // The bytes 2C 01 00 00 give 44 + 1 * 256 = 300. The casts come before the shifts to keep the
    // top byte out of a signed int's sign bit.
    const std::uint32_t length =
        static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
        static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    // Checked before the resize, so a peer's number alone cannot make this end allocate up to 4
    // GiB.
    if (length > maxBytes) return ReadResult::Oversize;
    frame.resize(length);
    result = readExactly(frame.data(), length, got);
    // The header has arrived, so a close here is always inside a frame.
    if (result == ReadResult::Closed) result = ReadResult::Truncated;
    if (result != ReadResult::Frame) frame.clear();
    return result;
}

bool ControlConnection::WriteFrame(std::string_view bytes) {
    if (bytes.size() > kMaxControlFrameBytes) return false;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    const char header[4] = {
        static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
        static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
    return WriteRaw(std::string_view(header, sizeof header)) && WriteRaw(bytes);
}

}  // namespace platform
