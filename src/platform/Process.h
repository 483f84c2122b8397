#pragma once

// The process and its user: the login name, a millisecond tick, window handles and the
// termination signals.

#include <cstdint>
#include <string>

namespace platform {

// Login name of the effective user. A name that does not fit a buffer of `bufferSize` bytes
// together with its terminating NUL, or a failed lookup, gives the empty text.
std::string UserName(std::size_t bufferSize = 100);

// Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit tick counter.
// Differences taken as uint32_t stay right across a wrap.
std::uint32_t TickCount();

// A number naming a top-level window, unique among the windows of all running processes:
// the process id times 1000 plus a per-process serial number.
unsigned long NewWindowHandle();

// Makes SIGINT, SIGTERM and SIGHUP ask the program to end instead of killing it: the first
// such signal makes the returned descriptor readable, a second one ends the process at once.
// Returns -1 when the handler cannot be installed.
int InstallTerminationRequest();

// Sets a variable of this process's environment, for the plug-ins it loads and the children it
// starts. Call it before other threads read the environment.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

// This process's id.
int ProcessId();

// The directory holding the running executable, "" when it cannot be told.
std::string ExecutableDirectory();

}  // namespace platform
