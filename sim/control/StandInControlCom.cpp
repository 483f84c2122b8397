// The hlvEMVX stand-in control as an in-process COM server (Windows): the class the console
// creates by default (TILLBRIDGE_CONTROL_CLSID), whose dispatch member 5 takes the request and
// returns tillgate-sim's reply through standin::Forward. It registers itself for this user only
// (HKEY_CURRENT_USER\Software\Classes), which needs no administrator rights.

#include <string>

#include "Forward.h"
#include "sim/control/com/ComServer.h"

namespace {

// Made on first use, not while the DLL is being loaded.
const CLSID& StandInClass() {
    static const CLSID clsid = com::ClassIdFromText(TILLBRIDGE_CONTROL_CLSID);
    return clsid;
}

// The channel to the simulator carries UTF-8, whatever the code page of the process the
// control runs in (the console's ANSI one, the runner's UTF-8), so the simulator reads both alike.
class StandInObject final : public com::OneMethodObject {
public:
    HRESULT Call(BSTR request, VARIANT* reply, EXCEPINFO*) override {
        std::string text;
        try {
            text = standin::Forward(com::BstrToText(request, CP_UTF8));
        } catch (...) {
            return E_OUTOFMEMORY;  // nothing may be thrown across this boundary
        }
        reply->vt = VT_BSTR;
        reply->bstrVal = com::TextToBstr(text, CP_UTF8);
        return reply->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
    }
};

// COM may unload the DLL after each request, and each load of its static C++ runtime takes a
// thread-local storage slot that the unload does not give back: about 1,080 requests used up
// the process's slots and ended it. Once loaded, it stays loaded for the process.
void KeepLoaded() {
    static const bool pinned = [] {
        HMODULE self = nullptr;
        return ::GetModuleHandleExW(
                   GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                   reinterpret_cast<LPCWSTR>(&StandInClass), &self) != FALSE;
    }();
    (void)pinned;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    KeepLoaded();
    return com::GetClassObject(clsid, iid, out, StandInClass(), []() -> IUnknown* {
        return static_cast<IDispatch*>(new StandInObject);
    });
}

STDAPI DllCanUnloadNow() { return com::CanUnloadNow(); }

STDAPI DllRegisterServer() {
    return com::RegisterInprocServer(StandInClass(), com::ModulePath(&StandInClass()),
                                     HKEY_CURRENT_USER);
}

STDAPI DllUnregisterServer() {
    return com::UnregisterInprocServer(StandInClass(), HKEY_CURRENT_USER);
}
