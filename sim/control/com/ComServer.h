#pragma once

// A small in-process COM server kit: the module's object count for DllCanUnloadNow, a class
// factory, an automation object with one method (a dispatch member taking one string and
// returning one string), and the registration of an in-process class. The COM test control is
// built on it, and so is a control such as the stand-in hlvEMVX.dll.
//
//   class Control : public com::OneMethodObject {          // member 5: request in, reply out
//       HRESULT Call(BSTR request, VARIANT* reply, EXCEPINFO* error) override;
//   };
//   STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
//       return com::GetClassObject(clsid, iid, out, kControlClass,
//                                  [] { return static_cast<IUnknown*>(new Control); });
//   }
//   STDAPI DllCanUnloadNow() { return com::CanUnloadNow(); }

#include <windows.h>
// After windows.h, which they need:
#include <ole2.h>
#include <oleauto.h>

#include <atomic>
#include <functional>
#include <string>

namespace com {

// Objects and server locks alive in this module; the module may be unloaded at 0.
void ModuleAddRef();
void ModuleRelease();
HRESULT CanUnloadNow();

// The reference count every object of the module keeps; the module stays loaded while it is
// above 0. Derived classes answer QueryInterface.
class RefCounted {
public:
    RefCounted() { ModuleAddRef(); }
    virtual ~RefCounted() { ModuleRelease(); }
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

protected:
    ULONG AddRefCount() { return ++m_references; }
    ULONG ReleaseCount() {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_references{1};
};

// An automation object with one method: `Member` invoked as a method with one argument that is
// (or converts to) a string. GetIDsOfNames knows only `Name`. IRunnableObject is answered as
// well, so OleRun reaches Run; a derived class may refuse to run.
class OneMethodObject : public IDispatch, public IRunnableObject, protected RefCounted {
public:
    explicit OneMethodObject(DISPID member = 5, const wchar_t* name = L"Request")
        : m_member(member), m_name(name) {}

    // The method. `reply` is VT_EMPTY on entry; a failure result, or DISP_E_EXCEPTION with
    // `error` filled, reaches the caller as it is.
    virtual HRESULT Call(BSTR request, VARIANT* reply, EXCEPINFO* error) = 0;
    // OleRun's step; S_OK unless overridden.
    virtual HRESULT Running() { return S_OK; }
    // Asked whether an interface other than IUnknown may be handed out; true unless overridden.
    virtual bool Offers(REFIID) { return true; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefCount(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseCount(); }
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* error, UINT* badArgument) override;
    // IRunnableObject
    HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE Run(LPBINDCTX) override { return Running(); }
    BOOL STDMETHODCALLTYPE IsRunning() override { return TRUE; }
    HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

private:
    DISPID m_member;
    const wchar_t* m_name;
};

// A class factory that makes objects with `create` (which returns one reference, or nullptr
// when it refuses) and hands out the interface asked for.
class ClassFactory : public IClassFactory, protected RefCounted {
public:
    explicit ClassFactory(std::function<IUnknown*()> create) : m_create(std::move(create)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefCount(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseCount(); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    std::function<IUnknown*()> m_create;
};

// DllGetClassObject's work for one class.
HRESULT GetClassObject(REFCLSID requested, REFIID iid, void** out, REFCLSID served,
                       std::function<IUnknown*()> create);

// A BSTR as 8-bit text of `codePage`, and back (nullptr when out of memory); the length counts,
// so embedded NULs stay. A control in the console's process speaks its ANSI code page (CP_ACP);
// the stand-in speaks UTF-8 (CP_UTF8) to the simulator whatever the process's code page.
std::string BstrToText(BSTR text, UINT codePage);
BSTR TextToBstr(const std::string& text, UINT codePage);

// "{XXXXXXXX-XXXX-...}" of a class identifier, and back (GUID_NULL for another text).
std::string ClassIdText(REFCLSID clsid);
CLSID ClassIdFromText(const std::string& text);

// Registers the in-process server `dllPath` for `clsid` (apartment threaded) under
// Software\Classes\CLSID of `root`: HKEY_CURRENT_USER needs no administrator rights and Windows
// reads the user's classes first; Wine reads classes from HKEY_LOCAL_MACHINE only (and writes
// it without rights).
HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& dllPath, HKEY root);
// Removes what RegisterInprocServer wrote under `root`.
HRESULT UnregisterInprocServer(REFCLSID clsid, HKEY root);

// The path of the module (DLL or program) that holds `address`.
std::string ModulePath(const void* address);

}  // namespace com
