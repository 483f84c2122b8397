#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/ObjectNames.h"

namespace platform {

std::string ObjectName(std::string_view boundaryName) {
    constexpr std::string_view kGlobal = "Global\\";
    const bool global = boundaryName.substr(0, kGlobal.size()) == kGlobal;
    if (global) boundaryName.remove_prefix(kGlobal.size());
    std::string name = "/";
    const std::string space = ObjectNamespace();
    if (!space.empty()) {
        name += space;
        name += '.';
    }
    // A name of the boundary never holds a slash; one that does is kept inside the name.
    for (char c : boundaryName) name += c == '/' || c == '\\' ? '_' : c;
    if (!global) {
        name += '.';
        name += std::to_string(::getuid());
    }
    return name;
}

int RemoveNamespaceObjects(std::string_view space) {
    if (space.empty() || !IsValidObjectNamespace(space)) return 0;
    // POSIX shared memory lives in /dev/shm on Linux. A name space never holds a '.', so the
    // prefix "<space>." matches its objects and no other name space's.
    const std::string prefix = std::string(space) + '.';
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/dev/shm", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        struct stat info {};
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            ::lstat(it->path().c_str(), &info) == 0 && info.st_uid == ::geteuid()) {
            names.push_back(name);
        }
    }
    int removed = 0;
    for (const std::string& name : names) {
        if (::shm_unlink(("/" + name).c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
