#include <windows.h>
// After windows.h, which they need:
#include <objbase.h>

#include "platform/PaymentControlChoice.h"
#include "platform/Win32Support.h"

namespace platform {
namespace {

std::string ClassText(const CLSID& clsid) {
    wchar_t text[64] = {};
    ::StringFromGUID2(clsid, text, 64);
    return win32::Narrow(text);
}

// Whether the class has a registration COM can create it from, as CoCreateInstance finds it.
bool Registered(const CLSID& clsid) {
    const std::wstring key = L"CLSID\\" + win32::Widen(ClassText(clsid));
    HKEY found = nullptr;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &found) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(found);
    return true;
}

}  // namespace

PaymentControlChoice ChoosePaymentControl(const std::string& option) {
    const std::string failing = "; every request will get the 008002 reply";
    const std::wstring wide = win32::Widen(option);
    CLSID clsid{};
    if (!option.empty() && option.front() == '{') {
        if (::CLSIDFromString(wide.c_str(), &clsid) != NOERROR) {
            return {option, "--control " + option + ": not a class identifier" + failing};
        }
    } else if (FAILED(::CLSIDFromProgID(wide.c_str(), &clsid))) {
        // Left as given: it names no class, so each request's creation fails.
        return {option, "--control " + option + ": no such ProgID is registered" + failing};
    }
    const std::string control = ClassText(clsid);
    if (!Registered(clsid)) {
        return {control, "--control " + option + ": the class " + control +
                             " is not registered" + failing};
    }
    return {control, ""};
}

}  // namespace platform
