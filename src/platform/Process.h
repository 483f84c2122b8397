#pragma once

// The process and its user: the login name, a millisecond tick, window handles and the
// termination signals.

#include <cstdint>
#include <string>

#include "platform/Event.h"

namespace platform {

// Login name of the effective user. A name that does not fit a buffer of `bufferSize` bytes
// together with its terminating NUL, or a failed lookup, gives the empty text.
std::string UserName(std::size_t bufferSize = 100);

// Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit tick counter.
// Differences taken as uint32_t stay right across a wrap.
std::uint32_t TickCount();

// A number naming a top-level window, unique among the windows of all running processes, for
// a window that has no handle of its own from the system (the in-memory window of tests and
// headless runs). Linux: the process id times 1000 plus a per-process serial number. Windows:
// the HWND of a new message-only window owned by the calling thread, which must be the thread
// that binds its ReportEndpoint and waits with WaitForAny (0 when it cannot be made; the window
// lasts as long as its thread). A Win32 view passes its own dialog's HWND instead.
unsigned long NewWindowHandle();

// Makes the system's termination requests ask the program to end instead of killing it: the
// first makes the returned handle signalled (readable), a second one ends the process at once.
// Linux: SIGINT, SIGTERM and SIGHUP. Windows: the console's Ctrl+C, Ctrl+Break, close, log-off
// and shut-down events, and ChildProcess::Signal of the parent (a named event of this process). kNoWaitHandle when the handler cannot be installed.
WaitHandle InstallTerminationRequest();

// Sets or removes a variable of this process's environment, for the plug-ins it loads and the
// children it starts. Call them before other threads read the environment.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
bool UnsetEnvironmentVariable(const std::string& name);

// This process's id.
int ProcessId();

// The directory holding the running executable, "" when it cannot be told.
std::string ExecutableDirectory();

}  // namespace platform
