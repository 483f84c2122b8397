#include <windows.h>

#include "platform/Files.h"

namespace platform {

MakeDirectoryResult MakeDirectory(const std::string& path) {
    if (::CreateDirectoryA(path.c_str(), nullptr)) return MakeDirectoryResult::Created;
    return ::GetLastError() == ERROR_ALREADY_EXISTS ? MakeDirectoryResult::AlreadyExists
                                                    : MakeDirectoryResult::Failed;
}

bool MoveOver(const std::string& from, const std::string& to) {
    // Written through, so the new file is on the disk when the call returns.
    return ::MoveFileExA(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace platform
