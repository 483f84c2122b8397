// The hlvEMVX stand-in control as an in-process COM server (Windows): the class the console
// creates by default (TILLBRIDGE_CONTROL_CLSID), whose dispatch member 5 takes the request and
// returns tillgate-sim's reply through standin::Forward. It registers itself for this user only
// (HKEY_CURRENT_USER\Software\Classes), which needs no administrator rights.

#include <string>

#include "ComServer.h"
#include "Forward.h"

namespace {

CLSID StandInClass() {
    CLSID clsid{};
    ::CLSIDFromString(const_cast<LPOLESTR>(TILLBRIDGE_CONTROL_CLSID_W), &clsid);
    return clsid;
}

const CLSID kStandInClass = StandInClass();

class StandInObject final : public com::OneMethodObject {
public:
    HRESULT Call(BSTR request, VARIANT* reply, EXCEPINFO*) override {
        std::string text;
        try {
            text = standin::Forward(com::AnsiText(request));
        } catch (...) {
            return E_OUTOFMEMORY;  // nothing may be thrown across this boundary
        }
        reply->vt = VT_BSTR;
        reply->bstrVal = com::AnsiBstr(text);
        return reply->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
    }
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return com::GetClassObject(clsid, iid, out, kStandInClass, []() -> IUnknown* {
        return static_cast<IDispatch*>(new StandInObject);
    });
}

STDAPI DllCanUnloadNow() { return com::CanUnloadNow(); }

STDAPI DllRegisterServer() {
    return com::RegisterInprocServer(kStandInClass, com::ModulePath(&kStandInClass),
                                     HKEY_CURRENT_USER);
}

STDAPI DllUnregisterServer() {
    return com::UnregisterInprocServer(kStandInClass, HKEY_CURRENT_USER);
}
