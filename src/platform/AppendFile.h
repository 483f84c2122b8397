#pragma once

// A file several processes append to at once (the trace log's day file, shared by the runner's
// lanes and by two consoles on one machine): each Write lands whole at the file's end as it is
// then, never over another process's bytes. Linux: O_APPEND. Windows: FILE_APPEND_DATA access
// without FILE_WRITE_DATA, shared with other readers and writers, one WriteFile per call (the C
// runtime's append mode seeks to the end and then writes, two steps another writer can come
// between).

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class AppendFile {
public:
    // Opens `path` for appending, creating it when missing and never truncating it; nullptr
    // when it cannot be opened. The path is the process's 8-bit text (the ANSI code page on
    // Windows), as the C runtime's fopen takes it.
    static std::unique_ptr<AppendFile> Open(const std::string& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Appends `bytes` in one system call (continuing only after a short write). False when they
    // could not all be written (a full disk); what was written of them is then taken back, so
    // the file never ends in a torn block.
    bool Write(std::string_view bytes);

private:
    AppendFile(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    void* m_handle;      // the descriptor (as an intptr_t) on Linux, the file's HANDLE on Windows
    std::string m_path;  // to take back a failed write on Windows
};

}  // namespace platform
