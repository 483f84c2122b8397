#pragma once

// Puts every shared object a test makes (shared block, cancel event, report endpoint) into a
// name space of its own for the life of the fixture, so tests never meet a running console or
// simulator, nor each other. The objects themselves are unlinked by whoever created them.

#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/ObjectNames.h"

class PrivateNamespace {
public:
    PrivateNamespace() : m_previous(platform::ObjectNamespace()) {
        static std::atomic<int> serial{0};
        m_space = "test" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
        platform::SetObjectNamespace(m_space);
    }
    ~PrivateNamespace() { platform::SetObjectNamespace(m_previous); }
    PrivateNamespace(const PrivateNamespace&) = delete;
    PrivateNamespace& operator=(const PrivateNamespace&) = delete;

    const std::string& Name() const { return m_space; }

private:
    std::string m_previous;
    std::string m_space;
};
