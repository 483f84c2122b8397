/*
 * Sends keys, clicks and text to a window, reads back its text and pixels, and waits for what
 * follows. Waiting comes in two forms: PumpUntil and PumpInput handle messages and belong on the
 * window's thread, while WaitUntil and WaitForWindow only sleep and poll, so they belong on
 * another one. WhileDriving joins the two, with the action on the calling thread and the driver on
 * a second. Both picture functions set the size first, then let DrawInto fill the pixels through a
 * memory bitmap.
 */
#include "Win32Driver.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>

#include "win32/Clipboard.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32UiThread.h"

std::string TextOf(HWND window) {
    // The size given counts the terminator, so a text longer than 4095 characters comes back cut.
    wchar_t text[4096] = {};
    ::SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return Narrow(text);
}

// SendMessage returns only when the parent has handled the click, so a click that opens a modal
// step holds the calling thread until that step ends.
void ClickFromOtherThread(HWND button) {
    const auto id = static_cast<WORD>(::GetDlgCtrlID(button));
    ::SendMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

void TypeChars(HWND control, const std::wstring& text) {
    // The 1 is the repeat count. No key-down or key-up is sent, so shortcuts that hang on those
    // are not exercised; SendKey is for them.
    for (wchar_t c : text) ::SendMessageW(control, WM_CHAR, c, 1);
}

bool SetClipboardText(const std::wstring& text) { return PutOnClipboard(nullptr, text); }

// The argument selects another overload, so this does not call itself.
std::wstring ClipboardText() { return ClipboardText(nullptr); }

std::vector<std::string> ListBoxLines(HWND list) {
    std::vector<std::string> lines;
    const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    // LB_GETCOUNT gives -1 on failure, which leaves the loop unentered and the result empty.
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence the one extra. For
        // "<Amount>" the buffer has 9 characters, LB_GETTEXT returns 8, and the resize drops the
        // terminator.
        std::wstring line(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1,
                          L'\0');
        line.resize(static_cast<std::size_t>(
            ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
        lines.push_back(Narrow(line));
    }
    return lines;
}

void SendKey(const KeyPress& key) {
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    // The modifiers go down before the key and come up after it, in reverse order. Ctrl+H gives
    // four inputs: Ctrl down, H down, H up, Ctrl up. They go in one SendInput call, so no other
    // input falls between them, and no modifier is left held for the next key.
    if (key.control) add(VK_CONTROL, false);
    if (key.shift) add(VK_SHIFT, false);
    add(key.key, false);
    add(key.key, true);
    if (key.shift) add(VK_SHIFT, true);
    if (key.control) add(VK_CONTROL, true);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void PumpInput(Win32UiThread& ui) {
    // Input reaches the thread's queue a moment after SendInput; quiet for 30 ms is the end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        if (::GetQueueStatus(QS_ALLINPUT) != 0) {
            ui.PumpPending();
            // Taken after the messages are handled, so a slow handler does not count as quiet
            // time.
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(30)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Call it on the dialog's own thread: SetFocus works only on windows of the caller's message
// queue.
void PressKeys(HWND dialog, Win32UiThread& ui, HWND focus, std::initializer_list<KeyPress> keys) {
    ::SetForegroundWindow(dialog);
    ::SetFocus(focus);
    // Handles what activation and the focus change brought before the first key is sent.
    ui.PumpPending();
    for (const KeyPress& key : keys) {
        SendKey(key);
        // Each key is handled before the next is sent, so a key that opens a window or moves the
        // focus has done so by then.
        PumpInput(ui);
    }
}

int TextWidthIn(HWND control, const std::wstring& text) {
    HDC dc = ::GetDC(control);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    // A DC from GetDC does not carry the control's font, so it is selected here. WM_GETFONT gives
    // null when the control uses the system font.
    HGDIOBJ old = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(SYSTEM_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return size.cx;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A thread timer wakes the loop, so the deadline is seen without any other message.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, nullptr);
    // Tested before any wait: a condition that already holds returns without handling a message.
    // GetMessage would otherwise block first.
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        // WM_QUIT gives 0 and an error gives -1; either ends the wait early, with the last result
        // of `done`.
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        held = done();
    }
    ::KillTimer(nullptr, timer);
    return held;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // `done` is tested before the deadline, so it runs at least once even with a timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

HWND WaitForWindow(const std::function<HWND()>& find, int timeoutMs) {
    HWND window = nullptr;
    WaitUntil([&] { return (window = find()) != nullptr; }, timeoutMs);
    return window;
}

HWND FindThreadWindowIf(DWORD thread, const std::function<bool(HWND)>& matches) {
    // The callback must be a lambda without captures to convert to a plain function pointer, so
    // its state travels through the LPARAM. The struct can live on the stack because
    // EnumThreadWindows returns only after its last callback.
    struct Search {
        const std::function<bool(HWND)>* matches;
        HWND found;
    } search{&matches, nullptr};
    ::EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (::IsWindowVisible(window) && (*s->matches)(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindThreadWindow(DWORD thread, const std::wstring& caption) {
    return FindThreadWindowIf(thread, [&](HWND window) {
        // The caption must match exactly, case included, and one longer than 255 characters is cut
        // here and so never matches.
        wchar_t text[256] = {};
        ::GetWindowTextW(window, text, 256);
        return caption == text;
    });
}

void WhileDriving(const std::function<void()>& action, const std::function<void()>& driver) {
    // Written by the driver's thread and read by this one, hence atomic. If the driver finishes
    // before the action, PumpUntil returns at its first test.
    std::atomic<bool> driven = false;
    std::thread thread([&] {
        driver();
        driven = true;
    });
    action();
    // The driver may be sending to a window of this thread (reading its caption, clicking it)
    // when the action ends: this thread answers such messages until the driver is done, since
    // a bare join would wait for a driver that waits for this thread.
    PumpUntil([&] { return driven.load(); }, std::numeric_limits<int>::max());
    thread.join();
}

namespace {

// A DIB section of a picture's size, top-down 32-bit pixels, selected into a memory DC while
// `draw` runs; the pixels are then the picture's, unless `draw` says it drew nothing.
void DrawInto(Picture& picture, const std::function<bool(HDC memory, HDC screen)>& draw) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        if (draw(memory, screen)) {
            ::GdiFlush();
            const auto* begin = static_cast<const std::uint32_t*>(bits);
            // The pixels belong to the bitmap, so they are copied before it is deleted. Rows of
            // 32-bit pixels have no padding: a 3 by 2 picture is 6 values, with pixel (1, 1) at
            // index 1 * 3 + 1 = 4. If the bitmap could not be made, `pixels` stays as it was.
            picture.pixels.assign(begin, begin + picture.width * picture.height);
        }
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

}  // namespace

Picture PrintedClient(HWND window) {
    Picture picture;
    RECT client{};
    ::GetClientRect(window, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    picture.width = client.right;
    picture.height = client.bottom;
    DrawInto(picture, [window](HDC memory, HDC) {
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                       PRF_CLIENT | PRF_ERASEBKGND);
        return true;
    });
    return picture;
}

Picture PictureOf(HWND window) {
    Picture picture;
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // The window rectangle is in screen coordinates and includes the frame; its corner is also
    // where the copy below starts, so the window must not move in between.
    picture.width = rect.right - rect.left;
    picture.height = rect.bottom - rect.top;
    // From the screen, where the window and every control have drawn themselves (Wine's
    // PrintWindow leaves out the children, and its WM_PRINT leaves out buttons and texts).
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Wine puts what was drawn on the screen a little later, while the thread handles its
    // messages: a while of them first, so the copy holds every control.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (MSG message; std::chrono::steady_clock::now() < until;) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DrawInto(picture, [&rect, &picture](HDC memory, HDC screen) {
        return ::BitBlt(memory, 0, 0, picture.width, picture.height, screen, rect.left, rect.top,
                        SRCCOPY) != FALSE;
    });
    return picture;
}

bool WriteBmp(const Picture& picture, const std::string& path) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    // Negative for rows stored from the top, the order in which Picture holds them, so nothing is
    // flipped.
    header.biHeight = -picture.height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const DWORD pixelBytes = static_cast<DWORD>(picture.pixels.size() * 4);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // 14 + 40 = 54 bytes come before the pixels. A 2 by 2 picture adds 16, which makes a file of
    // 70.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + pixelBytes;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                    std::fwrite(&header, sizeof header, 1, out) == 1 &&
                    std::fwrite(picture.pixels.data(), 1, pixelBytes, out) == pixelBytes;
    // fclose comes first so that the file is closed even after a failed write; its own result
    // counts too, since buffered bytes may be written only then.
    return std::fclose(out) == 0 && ok;
}
