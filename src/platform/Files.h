#pragma once

// Directories.

#include <string>

namespace platform {

enum class MakeDirectoryResult { Created, AlreadyExists, Failed };

// Creates one directory (not its parents). An existing entry of that name, whatever it is,
// reports AlreadyExists, as the console's start-up expects.
MakeDirectoryResult MakeDirectory(const std::string& path);

}  // namespace platform
