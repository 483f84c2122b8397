#pragma once

#include <string>

// The day file's bytes for one logged text: "\n" stored as CR LF, then the separator record.
inline std::string DayLogRecord(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out + "\r\n----------\r\n";
}
