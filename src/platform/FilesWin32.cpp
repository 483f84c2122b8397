/*
 * Makes one directory with CreateDirectoryA and default security, telling an existing entry from
 * other failures by the last error.
 */
#include <windows.h>

#include "platform/Files.h"

namespace platform {

MakeDirectoryResult MakeDirectory(const std::string& path) {
    if (::CreateDirectoryA(path.c_str(), nullptr)) return MakeDirectoryResult::Created;
    return ::GetLastError() == ERROR_ALREADY_EXISTS ? MakeDirectoryResult::AlreadyExists
                                                    : MakeDirectoryResult::Failed;
}

}  // namespace platform
