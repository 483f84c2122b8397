#pragma once

// A name space of the test's own for the objects the console shares with the checkout server:
// every named event and shared block opened or created while it lives is under it, never under
// the names a running server uses. It is exported in TILLGATE_NAMESPACE too, so that a control
// plug-in or a child process follows it. The previous name space and variable come back at the
// end. Set it up before starting any thread that uses those objects.

#include <cstddef>
#include <optional>
#include <string>

class PrivateNamespace {
public:
    PrivateNamespace();
    ~PrivateNamespace();
    PrivateNamespace(const PrivateNamespace&) = delete;
    PrivateNamespace& operator=(const PrivateNamespace&) = delete;

    // "tbtest-<pid>-<serial>": unique among running processes.
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::string m_previous;
    std::optional<std::string> m_previousVariable;
};

// Sets the size of the shared-memory object behind a boundary name in place, through a
// descriptor of its own, as another program of the user can; false when it could not. Linux
// only (SharedObjectLinux.cpp): a Windows file mapping never changes its size.
bool ResizeSharedObject(const std::string& boundaryName, std::size_t size);
