/*
 * Makes one directory with mkdir, mode 0777 less the process's umask, and sorts failures by errno.
 */
#include "platform/Files.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

MakeDirectoryResult MakeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return MakeDirectoryResult::Created;
    return errno == EEXIST ? MakeDirectoryResult::AlreadyExists : MakeDirectoryResult::Failed;
}

}  // namespace platform
