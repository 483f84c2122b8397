#include <windows.h>

#include <algorithm>

#include "platform/AppendFile.h"
#include "platform/Win32Support.h"

namespace platform {
namespace {

// Appenders hold this byte's lock while they write, so one block is written at a time whatever
// the file system: NTFS puts an append at the end in one step, but Wine (the end read, then
// the write) and some network file systems do not. It lies far past any data; a region past
// the end may be locked.
constexpr DWORD kLockOffsetHigh = 0x40000000;

class AppendLock {
public:
    explicit AppendLock(HANDLE file) : m_file(file) {
        m_overlapped.OffsetHigh = kLockOffsetHigh;
        m_held = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &m_overlapped) != FALSE;
    }
    ~AppendLock() {
        if (m_held) ::UnlockFileEx(m_file, 0, 1, 0, &m_overlapped);
    }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

private:
    HANDLE m_file;
    OVERLAPPED m_overlapped{};
    bool m_held = false;  // a file system without locks still gets the appends
};

}  // namespace

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path) {
    // Appending access without writing access: every WriteFile goes to the end of the file.
    // Reading the data lets the handle lock; its attributes give the size a failed write is
    // taken back to.
    HANDLE file = ::CreateFileA(path.c_str(),
                                FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<AppendFile>(new AppendFile(file, path));
}

AppendFile::~AppendFile() { ::CloseHandle(static_cast<HANDLE>(m_handle)); }

bool AppendFile::Write(std::string_view bytes) {
    HANDLE file = static_cast<HANDLE>(m_handle);
    const AppendLock lock(file);
    LARGE_INTEGER before{};
    const bool sized = ::GetFileSizeEx(file, &before) != FALSE;
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) {
            const DWORD error = ::GetLastError();
            // Appending access cannot cut the file: a handle of writing access does, best effort.
            LARGE_INTEGER now{};
            if (sized && ::GetFileSizeEx(file, &now) && now.QuadPart > before.QuadPart) {
                win32::Handle cut(::CreateFileA(m_path.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                    FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                nullptr));
                if (cut && ::SetFilePointerEx(cut.get(), before, nullptr, FILE_BEGIN)) {
                    ::SetEndOfFile(cut.get());
                }
            }
            ::SetLastError(error);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace platform
