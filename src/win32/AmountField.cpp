#include "win32/AmountField.h"

#include "win32/DialogTemplate.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x54424146;  // "TBAF"

std::wstring Text(HWND edit) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!::OpenClipboard(owner)) return text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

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

void AmountFieldHost::SetWindowText(const std::string& text) { SetWindowTextBytes(m_edit, text); }

void AmountFieldHost::MessageBeep() { ::MessageBeep(0xFFFFFFFF); }

void AmountFieldHost::MoveCaretToEnd() {
    const auto end = static_cast<WPARAM>(::GetWindowTextLengthW(m_edit));
    ::SendMessageW(m_edit, EM_SETSEL, end, static_cast<LPARAM>(end));
}

void AmountFieldHost::Type(std::wstring_view text) {
    std::wstring digits;
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9') digits += c;
    }
    if (digits.empty()) return;
    // Through WM_SETTEXT, so the update handling runs as for any change.
    ::SetWindowTextW(m_edit, (Text(m_edit) + digits).c_str());
}

void AmountFieldHost::Erase() {
    std::wstring text = Text(m_edit);
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    if (start < end && end <= text.size()) {
        text.erase(start, end - start);
    } else if (!text.empty()) {
        text.pop_back();
    }
    ::SetWindowTextW(m_edit, text.c_str());
}

void AmountFieldHost::Paste() { Type(ClipboardText(m_edit)); }

void AmountFieldHost::Cut() {
    ::DefSubclassProc(m_edit, WM_COPY, 0, 0);
    Erase();
}

void AmountFieldHost::ShowMenu(LPARAM at) {
    // The edit's own menu would paste and cut past the subclass; this one goes through it.
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, WM_CUT, L"Cu&t");
    ::AppendMenuW(menu, MF_STRING, WM_COPY, L"&Copy");
    ::AppendMenuW(menu, MF_STRING, WM_PASTE, L"&Paste");
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {
        point = {0, 0};
        ::ClientToScreen(m_edit, &point);
    }
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, m_edit, nullptr));
    ::DestroyMenu(menu);
    if (chosen != 0) ::SendMessageW(m_edit, chosen, 0, 0);
}

LRESULT CALLBACK AmountFieldHost::SubclassProc(HWND edit, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<AmountFieldHost*>(data);
    switch (message) {
        case WM_CHAR:
        case WM_IME_CHAR:
            switch (wParam) {
                case VK_BACK:
                    self->Erase();
                    return 0;
                case 0x03:
                    break;  // Ctrl+C copies
                case 0x16:
                    self->Paste();
                    return 0;  // Ctrl+V
                case 0x18:
                    self->Cut();
                    return 0;  // Ctrl+X
                case 0x01:
                    break;  // Ctrl+A selects all
                default: {
                    const wchar_t c = static_cast<wchar_t>(wParam);
                    self->Type({&c, 1});
                    return 0;
                }
            }
            break;
        case WM_KEYDOWN: {
            const bool shift = ::GetKeyState(VK_SHIFT) < 0;
            if (wParam == VK_DELETE) {
                shift ? self->Cut() : self->Erase();
                return 0;
            }
            if (wParam == VK_INSERT && shift) {
                self->Paste();
                return 0;
            }
            break;
        }
        case WM_PASTE:
            self->Paste();
            return 0;
        case WM_CUT:
            self->Cut();
            return 0;
        case WM_CLEAR:
            self->Erase();
            return 0;
        case WM_UNDO:
        case EM_UNDO:
            return 0;
        case EM_REPLACESEL:
            if (lParam != 0) self->Type(reinterpret_cast<const wchar_t*>(lParam));
            return 0;
        case WM_CONTEXTMENU:
            self->ShowMenu(lParam);
            return 0;
        case WM_SETTEXT: {
            const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
            if (self->m_logic != nullptr) self->m_logic->OnUpdate();
            return result;
        }
        default:
            break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}
