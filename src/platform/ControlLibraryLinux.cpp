/*
 * Loads shared libraries with dlopen and looks up their symbols, passing on dlerror's text on
 * failure.
 */
#include <dlfcn.h>

#include "platform/ControlLibrary.h"

namespace platform {
namespace {

// dlerror forgets its message once it is read, so the text is copied here at once.
void TakeLoaderMessage(std::string* why) {
    const char* message = ::dlerror();
    if (why != nullptr) *why = message != nullptr ? message : "unknown loader error";
}

}  // namespace

ControlLibrary::~ControlLibrary() { ::dlclose(m_handle); }

std::unique_ptr<ControlLibrary> ControlLibrary::Load(const std::string& path, std::string* why) {
    // Local symbols: two controls loaded one after the other never bind to each other.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        TakeLoaderMessage(why);
        return nullptr;
    }
    return std::unique_ptr<ControlLibrary>(new ControlLibrary(handle));
}

// The first dlerror call clears any older message, so a failed look-up reports its own.
void* ControlLibrary::Symbol(const char* name, std::string* why) const {
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) TakeLoaderMessage(why);
    return address;
}

}  // namespace platform
