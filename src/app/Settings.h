#pragma once

// settings.dat: three LF-ended lines holding the Greeting, the Ticket Type selection index
// and the Donation Question. Reading and writing never throw and never report an error.

#include <cstddef>
#include <optional>
#include <string>

struct ConsoleSettings {
    std::string greeting;
    int ticketTypeIndex = 0;
    std::string donationQuestion;
};

// The lines read from the file; a line the file does not have is absent. Each value ends at
// a line feed (a carriage return before it is dropped) or at a NUL byte, and keeps at most
// kMaxSettingsLine bytes so that a damaged file cannot stall the window.
struct SettingsLines {
    std::optional<std::string> line1;
    std::optional<std::string> line2;
    std::optional<std::string> line3;
};

constexpr std::size_t kMaxSettingsLine = 1 << 20;

// False when the file cannot be opened; the lines read before a read error are kept.
bool ReadSettingsLines(const std::string& path, SettingsLines& lines);

// Decimal conversion of line 2: leading blanks, an optional sign, digits; anything else is 0.
// Values beyond the int range are clamped.
int ParseIndex(const std::string& text);

// Writes the three lines to a temporary file beside `path` and moves it over `path` in one
// step (platform::MoveOver), so a failed write (a full disk) leaves the previous file
// intact. False on any failure.
bool WriteSettings(const std::string& path, const ConsoleSettings& settings);
