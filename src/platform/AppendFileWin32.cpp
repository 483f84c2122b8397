#include <windows.h>

#include <algorithm>

#include "platform/AppendFile.h"
#include "platform/Win32Support.h"

namespace platform {

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path) {
    // Appending access alone: every WriteFile goes to the end of the file in one step. Reading
    // the attributes gives the size a failed write is taken back to.
    HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<AppendFile>(new AppendFile(file, path));
}

AppendFile::~AppendFile() { ::CloseHandle(static_cast<HANDLE>(m_handle)); }

bool AppendFile::Write(std::string_view bytes) {
    HANDLE file = static_cast<HANDLE>(m_handle);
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
