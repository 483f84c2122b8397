#include "win32/AmountField.h"

#include <algorithm>

#include "win32/Clipboard.h"
#include "win32/DialogTemplate.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x54424146;  // "TBAF"

// A key message's repeat count, at least once.
int Repeats(LPARAM lParam) { return std::max(1, static_cast<int>(LOWORD(lParam))); }

bool Held(int key) { return ::GetKeyState(key) < 0; }

}  // namespace

AmountFieldHost::AmountFieldHost(HWND edit, CAmountEdit& logic) : m_edit(edit), m_logic(&logic) {
    ::SetWindowSubclass(m_edit, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    m_logic->Attach(this);
}

AmountFieldHost::~AmountFieldHost() {
    if (m_logic != nullptr && m_logic->Host() == this) m_logic->Attach(nullptr);
    ::RemoveWindowSubclass(m_edit, SubclassProc, kSubclassId);
}

std::string AmountFieldHost::GetWindowText() const { return WindowText(m_edit); }

void AmountFieldHost::SetWindowText(const std::string& text) {
    // The logic moves the caret itself after each text it sets.
    const bool outer = m_settingText;
    m_settingText = true;
    SetWindowTextBytes(m_edit, text);
    m_settingText = outer;
}

void AmountFieldHost::MessageBeep() { ::MessageBeep(0xFFFFFFFF); }

void AmountFieldHost::MoveCaretToEnd() {
    // The edit clamps a position past its text to the text's end.
    constexpr int kPastTheEnd = 0x7FFFFFFF;
    ::SendMessageW(m_edit, EM_SETSEL, kPastTheEnd, kPastTheEnd);
    ::SendMessageW(m_edit, EM_SCROLLCARET, 0, 0);
}

bool AmountFieldHost::HasSelection() const {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return start < end;
}

// The edit's own actions, past the subclass, then the update handling as for every change.
void AmountFieldHost::ReplaceSelection(const std::string& text) {
    const std::wstring wide = Widen(text);
    ::DefSubclassProc(m_edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
    if (m_logic != nullptr) m_logic->OnUpdate();
}

void AmountFieldHost::DeleteBackward() {
    // As the edit's Backspace does, but not through its WM_CHAR, which ignores a Backspace
    // while Ctrl is held (Ctrl+X, Ctrl+Backspace).
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    if (start == end) {
        if (start == 0) return;
        ::SendMessageW(m_edit, EM_SETSEL, start - 1, static_cast<LPARAM>(end));
    }
    ::DefSubclassProc(m_edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    if (m_logic != nullptr) m_logic->OnUpdate();
}

void AmountFieldHost::CopySelection() { ::DefSubclassProc(m_edit, WM_COPY, 0, 0); }

void AmountFieldHost::Type(std::wstring_view text) {
    if (m_logic != nullptr) m_logic->Type(Narrow(text));
}

void AmountFieldHost::Paste() { Type(ClipboardText(m_edit)); }

void AmountFieldHost::ShowMenu(LPARAM at) {
    // The edit's own menu would paste and cut past the subclass; this one holds the entries of
    // the Qt view's, each through the logic.
    const bool selected = HasSelection();
    const int length = ::GetWindowTextLengthW(m_edit);
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    const bool clipboard = ::IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    HMENU menu = ::CreatePopupMenu();
    auto add = [menu](UINT command, const wchar_t* text, bool enabled) {
        ::AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), command, text);
    };
    add(WM_UNDO, L"&Undo", false);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(WM_CUT, L"Cu&t", selected);
    add(WM_COPY, L"&Copy", selected);
    add(WM_PASTE, L"&Paste", clipboard);
    add(WM_CLEAR, L"&Delete", selected);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(EM_SETSEL, L"Select &All", static_cast<int>(end - start) < length);
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {
        point = {0, 0};
        ::ClientToScreen(m_edit, &point);
    }
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, m_edit, nullptr));
    ::DestroyMenu(menu);
    if (chosen == EM_SETSEL) {
        ::SendMessageW(m_edit, EM_SETSEL, 0, -1);
    } else if (chosen != 0) {
        ::SendMessageW(m_edit, chosen, 0, 0);
    }
}

LRESULT CALLBACK AmountFieldHost::SubclassProc(HWND edit, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<AmountFieldHost*>(data);
    if (self->m_logic == nullptr) return ::DefSubclassProc(edit, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT AmountFieldHost::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR:
        case WM_IME_CHAR:
            switch (wParam) {
                case VK_BACK:
                case 0x7F:  // Ctrl+Backspace
                    m_logic->Backspace(Repeats(lParam));
                    return 0;
                case 0x03:  // Ctrl+C
                    return ::DefSubclassProc(m_edit, WM_COPY, 0, 0);
                case 0x16:  // Ctrl+V
                    Paste();
                    return 0;
                case 0x18:  // Ctrl+X
                    m_logic->Cut();
                    return 0;
                default: {
                    const wchar_t c = static_cast<wchar_t>(wParam);
                    Type({&c, 1});  // digits; every other character is swallowed
                    return 0;
                }
            }
        case WM_KEYDOWN:
            // Only what stands for an act gets past here; the characters of the keys swallowed
            // (digits, Backspace, Ctrl+V) still arrive as WM_CHAR.
            if (wParam == VK_DELETE) {
                m_logic->Backspace(Repeats(lParam));
            } else if (wParam == VK_INSERT && Held(VK_SHIFT)) {
                Paste();
            } else if (wParam == VK_INSERT && Held(VK_CONTROL)) {
                ::DefSubclassProc(m_edit, WM_COPY, 0, 0);
            } else if (wParam == VK_APPS || (wParam == VK_F10 && Held(VK_SHIFT))) {
                break;  // the menu key and Shift+F10 open the context menu
            }
            return 0;
        case WM_LBUTTONDOWN: {
            const LRESULT result = ::DefSubclassProc(m_edit, message, wParam, lParam);
            m_logic->OnClick();
            return result;
        }
        case WM_PASTE:
            Paste();
            return 0;
        case WM_CUT:
            m_logic->Cut();
            return 0;
        case WM_CLEAR:
            m_logic->Backspace();
            return 0;
        case WM_UNDO:
        case EM_UNDO:
            return 0;
        case EM_REPLACESEL:
            if (lParam != 0) Type(reinterpret_cast<const wchar_t*>(lParam));
            return 0;
        case WM_CONTEXTMENU:
            ShowMenu(lParam);
            return 0;
        case WM_SETTEXT: {
            // The update handling leaves the caret at the end, except for the amount it shows
            // already, which it takes as it is; that one is set with the caret at its end too,
            // as the Qt view's edit sets every text. The logic moves it after its own texts.
            const bool shown = lParam != 0 && Narrow(reinterpret_cast<const wchar_t*>(lParam)) ==
                                                  m_logic->GetAmountText();
            const bool own = m_settingText;
            const LRESULT result = ::DefSubclassProc(m_edit, message, wParam, lParam);
            m_logic->OnUpdate();
            if (shown && !own && m_logic != nullptr) MoveCaretToEnd();
            return result;
        }
        default:
            break;
    }
    return ::DefSubclassProc(m_edit, message, wParam, lParam);
}
