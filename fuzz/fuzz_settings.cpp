// settings.dat as the window loads it: any bytes give three lines (or fewer), each bounded, and
// the list index derived from line 2 stays an index or no selection.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Settings.h"
#include "window/ControlIds.h"
#include "window/MemoryWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("settings", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    SettingsLines lines;
    const bool read = ReadSettingsLines("/proc/self/fd/" + std::to_string(fd), lines);
    close(fd);
    if (!read) std::abort();  // the file exists: it must be readable
    for (const auto* line : {&lines.line1, &lines.line2, &lines.line3}) {
        if (*line &&
            ((*line)->size() > kMaxSettingsLine || (*line)->find('\0') != std::string::npos ||
             (*line)->find('\n') != std::string::npos)) {
            std::abort();
        }
    }
    static MemoryWindow window;
    window.SetCurSel(IDC_TICKET_TYPE, ParseIndex(lines.line2.value_or("0")));
    const int selected = window.GetCurSel(IDC_TICKET_TYPE);
    if (selected < -1 || selected >= window.GetItemCount(IDC_TICKET_TYPE)) std::abort();
    return 0;
}
