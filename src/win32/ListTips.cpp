#include "win32/ListTips.h"

#include <algorithm>
#include <utility>

namespace {

constexpr UINT_PTR kSubclassId = 0x5442544C;  // "TBTL"
// The longest text a tooltip is asked to show; a cell's text is kept whole in the list.
constexpr std::size_t kMaxTipChars = 65536;

// The row and column at `point` of a report-view list, or -1s.
std::pair<int, int> CellAt(HWND list, POINT point) {
    LVHITTESTINFO hit{};
    hit.pt = point;
    ::SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.iItem < 0 || (hit.flags & LVHT_ONITEM) == 0) return {-1, -1};
    return {hit.iItem, hit.iSubItem};
}

}  // namespace

std::wstring ListCellText(HWND list, int row, int column) {
    std::wstring text(256, L'\0');
    for (;;) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        const auto length = static_cast<std::size_t>(::SendMessageW(
            list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        if (length + 1 < text.size() || text.size() >= 1 << 20) {
            text.resize(length);
            return text;
        }
        text.resize(text.size() * 4);
    }
}

ListTips::~ListTips() {
    if (m_list == nullptr) return;
    ::RemoveWindowSubclass(m_list, ListProc, kSubclassId);
    if (m_tip != nullptr) ::DestroyWindow(m_tip);
}

void ListTips::Attach(HWND list) {
    if (m_list != nullptr || list == nullptr) return;
    m_list = list;
    ::SetWindowSubclass(m_list, ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void ListTips::MakeTip() {
    m_tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ::GetParent(m_list),
                              nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (m_tip == nullptr) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = ::GetParent(m_list);
    tool.uId = reinterpret_cast<UINT_PTR>(m_list);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Long texts are shown on several lines rather than across the screen.
    ::SendMessageW(m_tip, TTM_SETMAXTIPWIDTH, 0, 600);
}

bool ListTips::OnNotify(const NMHDR* notify) {
    if (m_list == nullptr || notify->code != TTN_GETDISPINFOW ||
        notify->idFrom != reinterpret_cast<UINT_PTR>(m_list)) {
        return false;
    }
    const auto [row, column] = CellAt(m_list, m_mouse);
    m_text = row >= 0 ? ListCellText(m_list, row, column) : std::wstring();
    if (m_text.size() > kMaxTipChars) m_text.resize(kMaxTipChars);
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(notify));
    info->lpszText = m_text.data();
    return true;
}

LRESULT CALLBACK ListTips::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR data) {
    if (message == WM_MOUSEMOVE) {
        auto* self = reinterpret_cast<ListTips*>(data);
        // Made when the mouse first comes, not with the window, which opens sooner so.
        if (self->m_tip == nullptr) self->MakeTip();
        self->m_mouse = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Another cell: the tip showing goes, and the next asks for that cell's text.
        const auto [row, column] = CellAt(list, self->m_mouse);
        if (row != self->m_row || column != self->m_column) {
            self->m_row = row;
            self->m_column = column;
            if (self->m_tip != nullptr) ::SendMessageW(self->m_tip, TTM_POP, 0, 0);
        }
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}
