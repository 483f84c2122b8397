#include "platform/Files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace platform {

MakeDirectoryResult MakeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return MakeDirectoryResult::Created;
    return errno == EEXIST ? MakeDirectoryResult::AlreadyExists : MakeDirectoryResult::Failed;
}

bool MoveOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform
