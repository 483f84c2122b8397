#pragma once

// Names of the objects the console shares with the checkout server, with an optional name space
// (for tests and side-by-side lanes) inside every name.
// Linux: a "Global\NAME" object is the system-wide shared-memory object "/NAME"; a bare "NAME"
// is the user's own "/NAME.<uid>"; with a name space "/<space>.NAME" and "/<space>.NAME.<uid>".
// Windows: the kernel object names themselves, "Global\<space>.NAME" and the session's own
// "<space>.NAME".

#include <string>
#include <string_view>

namespace platform {

// The system's object name for a name of the boundary, with the current name space.
std::string ObjectName(std::string_view boundaryName);

// The current name space: "" unless set, or given in TILLGATE_NAMESPACE at first use. Only
// letters, digits, '-' and '_' are taken (at most 64); another value is refused and leaves the
// name space as it was.
std::string ObjectNamespace();
bool SetObjectNamespace(std::string_view space);
bool IsValidObjectNamespace(std::string_view space);

// Removes every shared-memory object of this user in the name space `space`, in both forms
// ("/<space>.NAME" and "/<space>.NAME.<uid>"): what a server killed before its own clean-up
// left. The number removed; the empty name space (everybody's objects) is never touched.
// Windows: always 0, since a kernel object goes with its last handle and leaves nothing behind.
int RemoveNamespaceObjects(std::string_view space);

}  // namespace platform
