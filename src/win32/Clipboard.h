#pragma once

// The clipboard's text (CF_UNICODETEXT) for the view's windows.

#include <string>

#include "win32/Win32Api.h"

// The text on the clipboard, or "" when it holds none or cannot be opened.
std::wstring ClipboardText(HWND owner);
// Puts `text` on the clipboard in place of what it held; false when it could not.
bool PutOnClipboard(HWND owner, const std::wstring& text);
