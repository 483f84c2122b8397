#pragma once

// The process's 8-bit text and UTF-8, for what we keep in UTF-8 whatever the process's code
// page: the XML we read and write. Linux: the locale's encoding is UTF-8, so nothing changes and
// nothing is copied. Windows: the ANSI code page (GetACP), converted through UTF-16; nothing
// changes when that code page is UTF-8 or the text is ASCII. A character the code page cannot
// hold becomes the conversion's default character ('?'), a byte that starts no character of the
// code page U+FFFD; neither conversion fails.

#include <string>
#include <string_view>

namespace platform {

// True when the process's 8-bit text is UTF-8 itself.
bool ProcessTextIsUtf8();

// `text` of the process as UTF-8: `text` itself when nothing changes, else the converted text,
// kept in `buffer`.
std::string_view ProcessTextToUtf8(std::string_view text, std::string& buffer);

// Appends the UTF-8 `text` to `out` as the process's text.
void AppendUtf8AsProcessText(std::string& out, std::string_view text);

// The status channel's text (pushed reports, the shared block's report and line item) is the
// machine's 8-bit text, as a checkout server and the console write it: on Windows the system's
// ANSI code page, which a process that runs in UTF-8 (the runner, the simulator) does not use
// for its own. These give the channel's text of the process's text and back: `text` itself
// when nothing changes (always on Linux), else the converted text, kept in `buffer`.
std::string_view ProcessTextToMachineText(std::string_view text, std::string& buffer);
std::string_view MachineTextToProcessText(std::string_view text, std::string& buffer);

}  // namespace platform
