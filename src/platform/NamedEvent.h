#pragma once

// The checkout server's cancel event, shared between processes. The server creates it; the
// console only opens it. Linux: a shared-memory object holding one 32-bit state word (0 reset,
// 1 set). Windows: a named manual-reset kernel event.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class NamedEvent {
public:
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Opens an existing event by its boundary name ("Global\TillgateCancel"). nullptr when
    // there is none or it cannot be used; `why` then says what failed.
    static std::unique_ptr<NamedEvent> Open(const std::string& boundaryName,
                                            std::string* why = nullptr);
    // Creates the event, reset, readable and writable by this user only (0600). A stale object
    // of the same name is replaced. Unlink removes the name again (the server at exit).
    // Windows: a kernel object lives while any handle holds it, so an existing event of the name
    // is taken over (and reset), and Unlink has nothing to remove.
    static std::unique_ptr<NamedEvent> Create(const std::string& boundaryName,
                                              std::string* why = nullptr);
    bool Unlink();
    // False once the name leads elsewhere or nowhere: the server was restarted and made a new
    // object, so this one reaches nobody and should be opened again. One look-up of the name.
    bool IsCurrent() const;

    bool Set();
    bool Reset();
    bool IsSet() const;
    // Waits until the event is set; true when it is. A negative timeout waits without limit.
    bool Wait(int timeoutMs) const;

private:
#ifdef _WIN32
    explicit NamedEvent(void* event) : m_event(event) {}
    void* m_event;  // the kernel event (a manual-reset Win32 event)
#else
    explicit NamedEvent(std::unique_ptr<class SharedMapping> mapping);
    std::unique_ptr<SharedMapping> m_mapping;
    std::uint32_t* m_word;
#endif
};

}  // namespace platform
