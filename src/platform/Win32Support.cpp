/*
 * Turns error codes and ANSI or UTF-16 text into strings, and compares security identifiers to
 * tell this user's objects and processes from those of others. The SIDs compared are pointers into
 * buffers of raw token bytes, so each buffer has to stay alive while its SID is used. This
 * process's own identity is read on first need and kept until it exits.
 */
#include "platform/Win32Support.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace platform::win32 {
namespace {

// The token information of `kind` for a process's token; empty when it cannot be read.
std::vector<BYTE> TokenInformation(HANDLE process, TOKEN_INFORMATION_CLASS kind) {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
    const Handle token(raw);
    // The first call has no buffer and only reports the size needed; a size still 0 means that
    // even this could not be learned.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), kind, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> bytes(size);
    if (!::GetTokenInformation(token.get(), kind, bytes.data(), size, &size)) return {};
    return bytes;
}

// The SID points into `user` and is valid only as long as those bytes are.
PSID TokenUserSid(const std::vector<BYTE>& user) {
    return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

// This process's user and default owner, read once.
struct Self {
    std::vector<BYTE> user = TokenInformation(::GetCurrentProcess(), TokenUser);
    std::vector<BYTE> owner = TokenInformation(::GetCurrentProcess(), TokenOwner);
};
// A local static is initialised once even when several threads call first. A failed read is kept
// too, as an empty vector, and not tried again.
const Self& TheSelf() {
    static const Self self;
    return self;
}

}  // namespace

std::string Failure(const std::string& what, DWORD error) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // A code without a system text is given by number: `what` "open" and error 5000 would read
    // "open: error 5000".
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    if (text != nullptr) ::LocalFree(text);
    // System messages end in a line break, which would split the line the text is put into.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return what + ": " + message;
}

std::wstring Widen(std::string_view text) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Counts the UTF-16 units first. As the length is passed explicitly, no terminator is counted
    // or written.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // One UTF-16 unit may need more than one byte in the code page, so the length cannot be taken
    // from `size`.
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

bool OwnedByThisUser(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    // `owner` points into `descriptor`, so the comparisons have to come before the descriptor is
    // freed.
    const Self& self = TheSelf();
    const PSID user = TokenUserSid(self.user);
    const PSID defaultOwner = self.owner.empty()
                                  ? nullptr
                                  : reinterpret_cast<const TOKEN_OWNER*>(self.owner.data())->Owner;
    // Windows gives every kernel object an owner; Wine records none (a NULL owner), and on a
    // system without owners there is no other user's object to tell apart.
    const bool ours = owner == nullptr || (user != nullptr && ::EqualSid(owner, user)) ||
                      (defaultOwner != nullptr && ::EqualSid(owner, defaultOwner));
    ::LocalFree(descriptor);
    return ours;
}

bool ProcessOfThisUser(DWORD processId) {
    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return false;
    const std::vector<BYTE> peer = TokenInformation(process.get(), TokenUser);
    const PSID self = TokenUserSid(TheSelf().user);
    // A user that could not be read on either side gives false, so two failed reads never count as
    // a match.
    return self != nullptr && !peer.empty() && ::EqualSid(TokenUserSid(peer), self);
}

std::string UserSidText() {
    const PSID sid = TokenUserSid(TheSelf().user);
    char* text = nullptr;
    // The system allocates the string, so it is copied into `result` before it is freed.
    if (sid == nullptr || !::ConvertSidToStringSidA(sid, &text)) return {};
    std::string result = text;
    ::LocalFree(text);
    return result;
}

std::wstring TerminationEventName(DWORD processId) {
    // The "Local\" prefix puts the event in the session's namespace, so both processes must run in
    // the same session. Process 1234 gets a name ending in ".1234".
    return L"Local\\TillbridgeTerminate." + std::to_wstring(processId);
}

}  // namespace platform::win32
