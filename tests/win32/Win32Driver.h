#pragma once

// Driving a Win32 window as a tester's tool does: by window messages, from the test's thread
// or from a second thread while the window's thread is inside a modal step or a wait.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "win32/Win32Api.h"

class Win32UiThread;

// The text of a window or control, by WM_GETTEXT (from any thread).
std::string TextOf(HWND window);
// A click of a button of another thread's window, as the button tells its parent of one
// (BM_CLICK would move the mouse capture between threads).
void ClickFromOtherThread(HWND button);
// Types each character as WM_CHAR.
void TypeChars(HWND control, const std::wstring& text);
// Puts text on the clipboard as CF_UNICODETEXT, or reads it back.
bool SetClipboardText(const std::wstring& text);
std::wstring ClipboardText();
// Every line of a list box with strings (LB_GETTEXT).
std::vector<std::string> ListBoxLines(HWND list);

// A key with the modifiers held while it is pressed.
struct KeyPress {
    WORD key;  // a virtual-key code
    bool shift = false;
    bool control = false;
};
// Presses and releases `key` through the system's input queue (SendInput), as the keyboard
// does, to the window with the keyboard focus.
void SendKey(const KeyPress& key);
// Handles what the input queue brings `ui`'s thread until it has been quiet for a while.
void PumpInput(Win32UiThread& ui);
// Keys pressed as a person presses them, through the system's input queue, into `dialog`
// brought to the front with the focus on `focus`; `ui` handles them as its loop does.
void PressKeys(HWND dialog, Win32UiThread& ui, HWND focus, std::initializer_list<KeyPress> keys);

// The width `text` takes in `control`'s own font, in pixels.
int TextWidthIn(HWND control, const std::wstring& text);

// Handles the thread's messages until `done` holds or `timeoutMs` passed; true when it held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Polls from another thread until `done` holds or `timeoutMs` passed; true when it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Polls from another thread until `find` gives a window (or `timeoutMs` passed).
HWND WaitForWindow(const std::function<HWND()>& find, int timeoutMs = 10000);
// The first visible top-level window of `thread` that `matches`, or nullptr.
HWND FindThreadWindowIf(DWORD thread, const std::function<bool(HWND)>& matches);
// The visible top-level window of `thread` with the caption `caption`, or nullptr.
HWND FindThreadWindow(DWORD thread, const std::wstring& caption);

// Runs `driver` on a thread of its own while `action` runs here (typically a click that opens a
// modal step the driver then works and closes); handles this thread's messages until the
// driver is done, then joins it.
void WhileDriving(const std::function<void()>& action, const std::function<void()>& driver);

// A window's picture as it shows on the screen, 32-bit pixels top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};
Picture PictureOf(HWND window);
// What a window draws in its client area, drawn into a picture of its own (WM_PRINTCLIENT), as
// it draws itself on the screen.
Picture PrintedClient(HWND window);
bool WriteBmp(const Picture& picture, const std::string& path);
