#include "platform/ControlLibrary.h"

#include <filesystem>

namespace platform {

const char* const kControlLibraryFile = TILLBRIDGE_CONTROL_FILE;

std::vector<std::string> ControlLibraryPlaces(const std::string& executableDirectory) {
    if (executableDirectory.empty()) return {};
    const std::filesystem::path here(executableDirectory);
    return {(here / kControlLibraryFile).lexically_normal().string(),
            (here / TILLBRIDGE_PRIVATE_LIBDIR / kControlLibraryFile).lexically_normal().string()};
}

std::string FindControlLibrary(const std::string& executableDirectory) {
    // By absolute path, so a library of that name elsewhere on the search path never stands in
    // for the one installed with the console.
    for (const std::string& place : ControlLibraryPlaces(executableDirectory)) {
        std::error_code error;
        if (std::filesystem::exists(place, error)) return place;
    }
    return kControlLibraryFile;
}

}  // namespace platform
