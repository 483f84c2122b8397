#include <dlfcn.h>

#include <mutex>

#include "platform/ControlLibrary.h"

namespace platform {
namespace {

// The loader serializes loading and unloading under a lock of its own, which ThreadSanitizer
// cannot see: memory the loader allocated in one thread's dlopen and freed in another's dlclose
// then reads as a race. Loading, lookups and unloading here also take this lock, so that the
// sanitizer sees their order; they are rare beside a request's own work.
std::mutex g_loaderLock;

// dlerror forgets its message once it is read, so the text is copied here at once.
void TakeLoaderMessage(std::string* why) {
    const char* message = ::dlerror();
    if (why != nullptr) *why = message != nullptr ? message : "unknown loader error";
}

}  // namespace

ControlLibrary::~ControlLibrary() {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    ::dlclose(m_handle);
}

std::unique_ptr<ControlLibrary> ControlLibrary::Load(const std::string& path, std::string* why) {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    // Local symbols: two controls loaded one after the other never bind to each other.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        TakeLoaderMessage(why);
        return nullptr;
    }
    return std::unique_ptr<ControlLibrary>(new ControlLibrary(handle));
}

void* ControlLibrary::Symbol(const char* name, std::string* why) const {
    std::lock_guard<std::mutex> lock(g_loaderLock);
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) TakeLoaderMessage(why);
    return address;
}

}  // namespace platform
