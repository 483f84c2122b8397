#pragma once

// The script of the test control, shared by its two builds: the plug-in of
// include/tillbridge/control.h (TestControl.cpp) and the COM server (com/TestControlCom.cpp).
// It holds what a test set through the tbtest_ functions of TestControlApi.h, which it
// exports, and counts what the control saw. Every function is safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace tbtest {

// True when the test asked the control to fail at `step` ("create", "run", ...).
bool Fails(const char* step);
// Counts the calling thread once, however many requests it runs.
void NoteThread();
// A new instance, holding `references` references.
void NoteInstance(int references);
// References taken (positive) or dropped (negative) on instances and their call interfaces.
void NoteReferences(int delta);

// What one request is answered with.
struct Answer {
    std::optional<std::string> text;  // nullopt: no reply at all
    bool oversized = false;           // claim a length no string can hold
    bool exception = false;           // raise an exception (fail the call)
};
// Records the request, takes the next scripted answer (the request itself when none is queued)
// and waits as told; a request cancelled meanwhile is answered "<RStream>cancelled</RStream>".
Answer TakeRequest(std::string_view request);

}  // namespace tbtest
