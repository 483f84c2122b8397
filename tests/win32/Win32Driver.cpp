#include "Win32Driver.h"

#include <chrono>
#include <cstring>

#include "win32/DialogTemplate.h"

std::string TextOf(HWND window) {
    wchar_t text[4096] = {};
    ::SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return Narrow(text);
}

void TypeChars(HWND control, const std::wstring& text) {
    for (wchar_t c : text) ::SendMessageW(control, WM_CHAR, c, 1);
}

bool SetClipboardText(const std::wstring& text) {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool ok = false;
    if (memory != nullptr) {
        std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
        ::GlobalUnlock(memory);
        ok = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!ok) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return ok;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A thread timer wakes the loop, so the deadline is seen without any other message.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, nullptr);
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        held = done();
    }
    ::KillTimer(nullptr, timer);
    return held;
}

HWND WaitForWindow(const std::function<HWND()>& find, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND window = find()) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

HWND FindThreadWindow(DWORD thread, const std::wstring& caption) {
    struct Search {
        const std::wstring* caption;
        HWND found;
    } search{&caption, nullptr};
    ::EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t text[256] = {};
            ::GetWindowTextW(window, text, 256);
            if (::IsWindowVisible(window) && *s->caption == text) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void WhileDriving(const std::function<void()>& action, const std::function<void()>& driver) {
    std::thread thread(driver);
    action();
    thread.join();
}
