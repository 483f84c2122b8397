#include <windows.h>

#include "platform/ControlLibrary.h"
#include "platform/Win32Support.h"

namespace platform {

ControlLibrary::~ControlLibrary() { ::FreeLibrary(static_cast<HMODULE>(m_handle)); }

std::unique_ptr<ControlLibrary> ControlLibrary::Load(const std::string& path, std::string* why) {
    // A file that is no library for this machine fails with a value, never a system dialog.
    DWORD previousMode = 0;
    ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // A path with a directory finds the library's own dependencies beside it first.
    const bool hasDirectory = path.find_first_of("\\/") != std::string::npos;
    const HMODULE module =
        ::LoadLibraryExA(path.c_str(), nullptr, hasDirectory ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    const DWORD error = ::GetLastError();
    ::SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr) {
        if (why != nullptr) *why = win32::Failure(path, error);
        return nullptr;
    }
    return std::unique_ptr<ControlLibrary>(new ControlLibrary(module));
}

void* ControlLibrary::Symbol(const char* name, std::string* why) const {
    const FARPROC address = ::GetProcAddress(static_cast<HMODULE>(m_handle), name);
    if (address == nullptr && why != nullptr) *why = win32::Failure(name);
    return reinterpret_cast<void*>(address);
}

}  // namespace platform
