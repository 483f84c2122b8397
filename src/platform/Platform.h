#pragma once

// The console's view of the operating system: user name, directories, ticks and window
// handles. One header; the implementation for each OS is picked by CMake.

#include <cstdint>
#include <string>

namespace platform {

// Login name of the effective user. A name that does not fit a buffer of `bufferSize` bytes
// together with its terminating NUL, or a failed lookup, gives the empty text.
std::string UserName(std::size_t bufferSize = 100);

enum class MakeDirectoryResult { Created, AlreadyExists, Failed };

// Creates one directory (not its parents). An existing entry of that name, whatever it is,
// reports AlreadyExists, as the console's start-up expects.
MakeDirectoryResult MakeDirectory(const std::string& path);

// Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit tick counter.
// Differences taken as uint32_t stay right across a wrap.
std::uint32_t TickCount();

// A number naming a top-level window, unique among the windows of all running processes:
// the process id times 1000 plus a per-process serial number.
unsigned long NewWindowHandle();

}  // namespace platform

namespace platform {

// Makes SIGINT, SIGTERM and SIGHUP ask the program to end instead of killing it: the first
// such signal makes the returned descriptor readable, a second one ends the process at once.
// Returns -1 when the handler cannot be installed.
int InstallTerminationRequest();

}  // namespace platform
