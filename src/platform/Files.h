#pragma once

// Directories, and replacing a file in one step.

#include <string>

namespace platform {

enum class MakeDirectoryResult { Created, AlreadyExists, Failed };

// Creates one directory (not its parents). An existing entry of that name, whatever it is,
// reports AlreadyExists, as the console's start-up expects.
MakeDirectoryResult MakeDirectory(const std::string& path);

// Moves the file `from` to `to` in one step, replacing a file `to` that exists, so a reader
// finds the old file or the new one, never neither. False when it could not; `to` is then
// untouched. Linux: rename. Windows: MoveFileEx with MOVEFILE_REPLACE_EXISTING (the C
// runtime's rename refuses an existing target there).
bool MoveOver(const std::string& from, const std::string& to);

}  // namespace platform
