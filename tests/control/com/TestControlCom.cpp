// The test control as an in-process COM server: the class TBTEST_CONTROL_CLSID, an automation
// object whose member 5 answers each request the way the test asked it to (TestControlApi.h),
// and that can fail its creation, its running state, the IDispatch query and the call. A test
// that holds its own handle to this DLL shares its script with the instances COM creates.

#include <string>

#include "TestControlScript.h"
#include "sim/control/com/ComServer.h"

namespace {

// {A7B7926B-ED42-4FCB-872D-942E41CA4AF9}
constexpr CLSID kTestControlClass = {
    0xa7b7926b, 0xed42, 0x4fcb, {0x87, 0x2d, 0x94, 0x2e, 0x41, 0xca, 0x4a, 0xf9}};

class TestObject final : public com::OneMethodObject {
public:
    TestObject() { tbtest::NoteInstance(1); }

    ULONG STDMETHODCALLTYPE AddRef() override {
        tbtest::NoteReferences(1);
        return OneMethodObject::AddRef();
    }
    ULONG STDMETHODCALLTYPE Release() override {
        tbtest::NoteReferences(-1);
        return OneMethodObject::Release();
    }

    HRESULT Running() override { return tbtest::Fails("run") ? E_FAIL : S_OK; }
    bool Offers(REFIID iid) override { return iid != IID_IDispatch || !tbtest::Fails("query"); }

    HRESULT Call(BSTR request, VARIANT* reply, EXCEPINFO* error) override {
        tbtest::NoteThread();
        if (tbtest::Fails("invoke")) return E_FAIL;
        const tbtest::Answer answer = tbtest::TakeRequest(com::BstrToText(request, CP_ACP));
        if (answer.exception) {
            error->scode = E_FAIL;
            error->bstrSource = ::SysAllocString(L"TestControl");
            error->bstrDescription = ::SysAllocString(L"scripted exception");
            return DISP_E_EXCEPTION;
        }
        reply->vt = VT_BSTR;
        // No reply is a null string; an empty one is a string of no characters. The script's
        // texts are the test's own, in its process's ANSI code page.
        reply->bstrVal = answer.text ? com::TextToBstr(*answer.text, CP_ACP) : nullptr;
        if (answer.text && reply->bstrVal == nullptr) return E_OUTOFMEMORY;
        return S_OK;
    }
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return com::GetClassObject(clsid, iid, out, kTestControlClass, []() -> IUnknown* {
        tbtest::NoteThread();
        if (tbtest::Fails("create")) return nullptr;
        return static_cast<IDispatch*>(new TestObject);
    });
}

STDAPI DllCanUnloadNow() { return com::CanUnloadNow(); }

// The machine's classes where they can be written (always under Wine, which reads no others),
// else the user's.
STDAPI DllRegisterServer() {
    const std::string path = com::ModulePath(&kTestControlClass);
    return SUCCEEDED(com::RegisterInprocServer(kTestControlClass, path, HKEY_LOCAL_MACHINE))
               ? S_OK
               : com::RegisterInprocServer(kTestControlClass, path, HKEY_CURRENT_USER);
}

STDAPI DllUnregisterServer() {
    com::UnregisterInprocServer(kTestControlClass, HKEY_LOCAL_MACHINE);
    return com::UnregisterInprocServer(kTestControlClass, HKEY_CURRENT_USER);
}
