#pragma once

// A loaded shared library, unloaded when the object goes. Loading and symbol lookup report
// failure as a value with the loader's own words.

#include <memory>
#include <string>

namespace platform {

class ControlLibrary {
public:
    ~ControlLibrary();
    ControlLibrary(const ControlLibrary&) = delete;
    ControlLibrary& operator=(const ControlLibrary&) = delete;

    // Loads the library at `path`; a path without a slash goes through the loader's search.
    // nullptr on failure (missing, not a shared library, another architecture); `why` then
    // holds the loader's message.
    static std::unique_ptr<ControlLibrary> Load(const std::string& path,
                                                std::string* why = nullptr);
    // The address of an exported symbol, or nullptr (with `why`) when it is missing.
    void* Symbol(const char* name, std::string* why = nullptr) const;

private:
    explicit ControlLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

}  // namespace platform
