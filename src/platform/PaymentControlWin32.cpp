#include <windows.h>
// After windows.h, which they need:
#include <ole2.h>
#include <oleauto.h>

#include <mutex>

#include "platform/PaymentControl.h"
#include "platform/Win32Support.h"

namespace platform {
namespace {

// The dispatch member that takes a request text and returns the reply text.
constexpr DISPID kRequestMember = 5;
// In-process server, in-process handler or local server, as the console has always asked.
constexpr DWORD kCreationContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

std::mutex g_controlLock;
std::string g_control;  // "" is the build's own class

// The configured control's name, else the build's class.
std::string ControlName() {
    std::lock_guard<std::mutex> hold(g_controlLock);
    return g_control.empty() ? std::string(TILLBRIDGE_CONTROL_CLSID) : g_control;
}

// The class a name stands for: a class identifier in braces, or a ProgID in the registry.
bool ControlClass(const std::string& name, CLSID& clsid, std::string* why = nullptr) {
    const std::wstring wide = win32::Widen(name);
    if (!name.empty() && name.front() == '{') {
        if (::CLSIDFromString(wide.c_str(), &clsid) == NOERROR) return true;
        if (why != nullptr) *why = "\"" + name + "\" is not a class identifier";
        return false;
    }
    const HRESULT found = ::CLSIDFromProgID(wide.c_str(), &clsid);
    if (SUCCEEDED(found)) return true;
    if (why != nullptr) {
        *why =
            win32::Failure("no class has the ProgID \"" + name + "\"", static_cast<DWORD>(found));
    }
    return false;
}

// Releases a COM interface once, when the holder goes.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (m_object != nullptr) m_object->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return m_object; }
    T** put() { return &m_object; }
    void** putVoid() { return reinterpret_cast<void**>(&m_object); }

private:
    T* m_object = nullptr;
};

// The apartment of this thread for one request: entered by the constructor, left by the
// destructor when entering succeeded.
class Apartment {
public:
    Apartment() : m_entered(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~Apartment() {
        if (m_entered) ::CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

// The reply of member 5: a string (a null BSTR is no reply), or nothing for a method that gave
// no value. Another type is taken as text when it converts to one.
ControlOutcome TakeReply(VARIANT& result, std::string& reply) {
    if (result.vt == VT_EMPTY || result.vt == VT_NULL) {
        reply.clear();
        return ControlOutcome::Replied;
    }
    if (result.vt != VT_BSTR && FAILED(::VariantChangeType(&result, &result, 0, VT_BSTR))) {
        return ControlOutcome::CallFailed;
    }
    const BSTR text = result.bstrVal;
    if (text == nullptr) {
        reply.clear();
        return ControlOutcome::Replied;
    }
    const UINT length = ::SysStringLen(text);
    if (length == 0) {
        reply.clear();
        return ControlOutcome::Replied;
    }
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 0) return ControlOutcome::CallFailed;
    try {
        reply.assign(static_cast<std::size_t>(size), '\0');
    } catch (const std::exception&) {
        return ControlOutcome::CallFailed;  // no memory for the reply
    }
    ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), reply.data(), size, nullptr,
                          nullptr);
    return ControlOutcome::Replied;
}

// Member 5 with the request; the instance is released by the caller.
ControlOutcome Invoke(IDispatch* dispatch, const std::string& request, std::string& reply) {
    // The request as a BSTR, converted with the ANSI code page; an empty request is an empty
    // string, never a null one.
    BSTR argument = nullptr;
    if (request.empty()) {
        argument = ::SysAllocStringLen(L"", 0);
    } else {
        const int size = static_cast<int>(request.size());
        const int length = ::MultiByteToWideChar(CP_ACP, 0, request.data(), size, nullptr, 0);
        if (length > 0) {
            argument = ::SysAllocStringLen(nullptr, static_cast<UINT>(length));
            if (argument != nullptr) {
                ::MultiByteToWideChar(CP_ACP, 0, request.data(), size, argument, length);
            }
        }
    }
    if (argument == nullptr) return ControlOutcome::CallFailed;  // no memory for the argument

    VARIANTARG arguments[1];
    ::VariantInit(&arguments[0]);
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal = argument;
    DISPPARAMS parameters{arguments, nullptr, 1, 0};
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception{};
    UINT badArgument = 0;
    const HRESULT invoked =
        dispatch->Invoke(kRequestMember, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                         &parameters, &result, &exception, &badArgument);
    ::SysFreeString(argument);
    // An exception raised by the control hands its texts over to the caller, who frees them.
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    ControlOutcome outcome =
        SUCCEEDED(invoked) ? TakeReply(result, reply) : ControlOutcome::CallFailed;
    ::VariantClear(&result);
    return outcome;
}

}  // namespace

void SetPaymentControl(const std::string& control) {
    std::lock_guard<std::mutex> hold(g_controlLock);
    g_control = control;
}

std::string PaymentControl() {
    std::lock_guard<std::mutex> hold(g_controlLock);
    return g_control;
}

bool ProbePaymentControl(std::string& why) {
    const Apartment apartment;
    if (!apartment.Entered()) {
        why = "COM did not start on this thread";
        return false;
    }
    const std::string name = ControlName();
    CLSID clsid{};
    if (!ControlClass(name, clsid, &why)) return false;
    ComRef<IClassFactory> factory;
    const HRESULT got =
        ::CoGetClassObject(clsid, kCreationContext, nullptr, IID_IClassFactory, factory.putVoid());
    if (SUCCEEDED(got) && factory.get() != nullptr) return true;
    why = win32::Failure("the class " + name + " cannot be created", static_cast<DWORD>(got));
    return false;
}

ControlOutcome CallPaymentControl(const std::string& request, std::string& reply) {
    const Apartment apartment;
    if (!apartment.Entered()) return ControlOutcome::RuntimeFailed;

    // Declared after the apartment: every interface is released before it is left.
    ComRef<IDispatch> dispatch;
    {
        CLSID clsid{};
        ComRef<IUnknown> control;
        const bool created =
            ControlClass(ControlName(), clsid) &&
            SUCCEEDED(::CoCreateInstance(clsid, nullptr, kCreationContext, IID_IUnknown,
                                         control.putVoid())) &&
            control.get() != nullptr && SUCCEEDED(::OleRun(control.get())) &&
            SUCCEEDED(control.get()->QueryInterface(IID_IDispatch, dispatch.putVoid())) &&
            dispatch.get() != nullptr;
        // The creation reference goes here whatever happened.
        if (!created) return ControlOutcome::CreateFailed;
    }
    return Invoke(dispatch.get(), request, reply);
}

}  // namespace platform
