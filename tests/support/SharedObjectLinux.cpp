/*
 * Opens an existing shared-memory object by its mapped name and sets its length with ftruncate.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "PrivateNamespace.h"
#include "platform/ObjectNames.h"

bool ResizeSharedObject(const std::string& boundaryName, std::size_t size) {
    // Without O_CREAT a missing object fails here instead of being created.
    const int fd = ::shm_open(platform::ObjectName(boundaryName).c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool resized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return resized;
}
