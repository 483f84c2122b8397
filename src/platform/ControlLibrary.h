#pragma once

// A loaded shared library (Linux: dlopen; Windows: LoadLibrary), unloaded when the object goes.
// Loading and symbol lookup report failure as a value with the loader's own words. And where the
// payment control's library is looked for.

#include <memory>
#include <string>
#include <vector>

namespace platform {

// The control library's file name, from the build constant: "hlvEMVX.so" ("hlvEMVX.dll").
extern const char* const kControlLibraryFile;

// Where the control library is looked for, in order, given the executable's directory: beside
// the executable (the build tree), then the private library directory of an installed console
// (<bindir>/../<libdir>/tillbridge). None when the directory is unknown.
std::vector<std::string> ControlLibraryPlaces(const std::string& executableDirectory);
// The first of those places that exists, by absolute path; only when none has it the bare file
// name, which the loader looks up on its search path.
std::string FindControlLibrary(const std::string& executableDirectory);

class ControlLibrary {
public:
    ~ControlLibrary();
    ControlLibrary(const ControlLibrary&) = delete;
    ControlLibrary& operator=(const ControlLibrary&) = delete;

    // Loads the library at `path`; a path without a directory goes through the loader's search.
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
