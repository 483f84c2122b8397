#pragma once

// Names of the objects the console shares with the checkout server. A "Global\NAME" object is
// the system-wide "/NAME"; a bare "NAME" is the user's own "/NAME.<uid>". A name space (for
// tests and side-by-side lanes) is put in front of every name: "/<space>.NAME".

#include <string>
#include <string_view>

namespace platform {

// The shared-memory object name for a name of the boundary, with the current name space.
std::string ObjectName(std::string_view boundaryName);

// The current name space: "" unless set, or given in TILLGATE_NAMESPACE at first use. Only
// letters, digits, '-' and '_' are taken (at most 64); another value is refused and leaves the
// name space as it was.
std::string ObjectNamespace();
bool SetObjectNamespace(std::string_view space);

// Removes every shared-memory object of this user in the name space `space`, in both forms
// ("/<space>.NAME" and "/<space>.NAME.<uid>"): what a server killed before its own clean-up
// left. The number removed; the empty name space (everybody's objects) is never touched.
int RemoveNamespaceObjects(std::string_view space);

}  // namespace platform
