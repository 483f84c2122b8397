#include "ComServer.h"

#include <olectl.h>

#include <cwchar>

namespace com {
namespace {

std::atomic<long> g_moduleCount{0};

constexpr const char* kClassesKey = "Software\\Classes\\CLSID\\";

}  // namespace

void ModuleAddRef() { ++g_moduleCount; }
void ModuleRelease() { --g_moduleCount; }
HRESULT CanUnloadNow() { return g_moduleCount == 0 ? S_OK : S_FALSE; }

// Each successful query adds a reference that the caller must release; on failure *out stays null.
// IUnknown is reachable through both base interfaces, so the cast has to pick one, and using
// IDispatch each time gives the object a single COM identity. IUnknown is answered without asking
// Offers.
HRESULT OneMethodObject::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
        *out = static_cast<IDispatch*>(this);
    } else if (iid == IID_IDispatch && Offers(iid)) {
        *out = static_cast<IDispatch*>(this);
    } else if (iid == IID_IRunnableObject && Offers(iid)) {
        *out = static_cast<IRunnableObject*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT OneMethodObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = 0;  // no type library: the one member is known by its number
    return S_OK;
}

HRESULT OneMethodObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) *info = nullptr;
    return DISP_E_BADINDEX;
}

// Only the first name can be the method; COM passes parameter names after it, and those are not
// known here. The comparison ignores case. Asking for "request" and one parameter under the
// default name yields the member number, then DISPID_UNKNOWN, and the result is DISP_E_UNKNOWNNAME
// although the first id is usable.
HRESULT OneMethodObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (names == nullptr || ids == nullptr) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        const bool known = i == 0 && names[i] != nullptr && ::_wcsicmp(names[i], m_name) == 0;
        ids[i] = known ? m_member : DISPID_UNKNOWN;
        if (!known) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT OneMethodObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* error, UINT* badArgument) {
    if (member != m_member) return DISP_E_MEMBERNOTFOUND;
    if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
    if (params == nullptr || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    VARIANT request;
    ::VariantInit(&request);
    // A string, or an argument that converts to one; a reference to a string is followed.
    if (FAILED(::VariantChangeType(&request, &params->rgvarg[0], 0, VT_BSTR))) {
        if (badArgument != nullptr) *badArgument = 0;
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT reply;
    ::VariantInit(&reply);
    EXCEPINFO raised{};
    // The request string is freed right after this call, so an implementation of Call must copy
    // what it wants to keep.
    const HRESULT called = Call(request.bstrVal, &reply, &raised);
    ::VariantClear(&request);
    // Exactly one side owns the exception texts: the caller when they are handed over, otherwise
    // this function, which frees them. SysFreeString accepts null, so unset texts need no test.
    if (called == DISP_E_EXCEPTION && error != nullptr) {
        *error = raised;  // the caller frees its texts
    } else {
        ::SysFreeString(raised.bstrSource);
        ::SysFreeString(raised.bstrDescription);
        ::SysFreeString(raised.bstrHelpFile);
    }
    if (FAILED(called)) {
        ::VariantClear(&reply);
        return called;
    }
    // The shallow copy moves ownership of the reply's string to the caller. Clearing reply after
    // it would free a string the caller still holds.
    if (result != nullptr) {
        *result = reply;  // handed over whole
    } else {
        ::VariantClear(&reply);
    }
    return called;
}

HRESULT OneMethodObject::GetRunningClass(CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_NULL;
    return E_UNEXPECTED;
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    IUnknown* object = m_create();
    if (object == nullptr) return E_FAIL;
    // A new object starts with one reference and a successful query makes it two, so the release
    // below leaves the caller's one. If the interface is refused, the same release drops the count
    // to 0 and destroys the object.
    const HRESULT result = object->QueryInterface(iid, out);
    object->Release();  // the creation reference: the object lives on in *out, or goes
    return result;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ModuleAddRef();
    } else {
        ModuleRelease();
    }
    return S_OK;
}

HRESULT GetClassObject(REFCLSID requested, REFIID iid, void** out, REFCLSID served,
                       std::function<IUnknown*()> create) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (requested != served) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new ClassFactory(std::move(create));
    // The factory follows the same counting as a created object: one reference remains with the
    // caller on success, none on failure. A factory still held also keeps the module loaded, since
    // it is counted like any other object.
    const HRESULT result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

std::string BstrToText(BSTR text, UINT codePage) {
    const int length = static_cast<int>(::SysStringLen(text));
    if (length == 0) return {};
    const int size = ::WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(codePage, 0, text, length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

BSTR TextToBstr(const std::string& text, UINT codePage) {
    const int length = static_cast<int>(text.size());
    const int size = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    BSTR wide = ::SysAllocStringLen(nullptr, static_cast<UINT>(size));
    if (wide != nullptr) ::MultiByteToWideChar(codePage, 0, text.data(), length, wide, size);
    return wide;
}

std::string ClassIdText(REFCLSID clsid) {
    // The braced form takes 38 characters and a terminator, so 64 leaves room in both buffers. The
    // -1 below makes the conversion include the terminator.
    wchar_t text[64] = {};
    ::StringFromGUID2(clsid, text, 64);
    char narrow[64] = {};
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

CLSID ClassIdFromText(const std::string& text) {
    CLSID clsid{};
    BSTR wide = TextToBstr(text, CP_ACP);
    if (wide == nullptr || FAILED(::CLSIDFromString(wide, &clsid))) clsid = GUID_NULL;
    ::SysFreeString(wide);
    return clsid;
}

namespace {

// A null name writes the key's default value. REG_SZ data includes its terminator, hence the extra
// byte: a 5-character path is stored as 6 bytes.
bool WriteValue(HKEY key, const char* name, const std::string& value) {
    return ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool RegisterUnder(HKEY root, const std::string& classKey, const std::string& dllPath) {
    HKEY server = nullptr;
    // Creating the subkey also creates the missing class key above it, so one call is enough. The
    // key is closed whether or not both values could be written.
    if (::RegCreateKeyExA(root, (classKey + "\\InprocServer32").c_str(), 0, nullptr, 0, KEY_WRITE,
                          nullptr, &server, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool written =
        WriteValue(server, nullptr, dllPath) && WriteValue(server, "ThreadingModel", "Apartment");
    ::RegCloseKey(server);
    return written;
}

}  // namespace

HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& dllPath, HKEY root) {
    return RegisterUnder(root, kClassesKey + ClassIdText(clsid), dllPath) ? S_OK : SELFREG_E_CLASS;
}

// RegDeleteKeyA does not remove a key that has subkeys, so InprocServer32 must go first. A class
// key that is already absent counts as success, which lets unregistering be repeated.
HRESULT UnregisterInprocServer(REFCLSID clsid, HKEY root) {
    const std::string classKey = kClassesKey + ClassIdText(clsid);
    ::RegDeleteKeyA(root, (classKey + "\\InprocServer32").c_str());
    const LONG deleted = ::RegDeleteKeyA(root, classKey.c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

std::string ModulePath(const void* address) {
    HMODULE module = nullptr;
    // The address is looked up as a location inside a loaded module, not as a name. The reference
    // count stays unchanged, so there is no handle to free afterwards.
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(address), &module)) {
        return {};
    }
    char path[MAX_PATH * 4] = {};
    const DWORD length = ::GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
}

}  // namespace com
