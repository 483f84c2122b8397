#include "win32/Win32HistoryWindow.h"

#include "win32/DialogTemplate.h"
#include "win32/Win32UiThread.h"
#include "window/ControlIds.h"

namespace {

const DialogClass kListViewClass{0, WC_LISTVIEWW};

DialogTemplate HistoryTemplate() {
    DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, {0, 0, 520, 300},
                     L"Exchange History", L"MS Sans Serif", 8);
    const DWORD tab = WS_VISIBLE | WS_TABSTOP;
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT, {7, 8, 24, 8}, L"&Filter:");
    t.Add(kEditClass, Win32HistoryWindow::kFilter, tab | WS_BORDER | ES_AUTOHSCROLL,
          {34, 6, 300, 12});
    t.Add(kButtonClass, Win32HistoryWindow::kInBytes, tab | BS_AUTOCHECKBOX, {342, 7, 171, 10},
          L"Search request and reply &bytes");
    t.Add(kListViewClass, Win32HistoryWindow::kList,
          tab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
          {7, 22, 506, 110});
    const DWORD view =
        tab | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL;
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT, {7, 137, 100, 8}, L"Request");
    t.Add(kEditClass, Win32HistoryWindow::kRequest, view, {7, 147, 250, 125});
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT, {263, 137, 100, 8}, L"Reply");
    t.Add(kEditClass, Win32HistoryWindow::kReply, view, {263, 147, 250, 125});
    t.Add(kButtonClass, Win32HistoryWindow::kSendAgain, tab | WS_DISABLED | BS_PUSHBUTTON,
          {7, 279, 60, 14}, L"Send &Again");
    t.Add(kButtonClass, IDCANCEL, tab | BS_PUSHBUTTON, {453, 279, 60, 14}, L"&Close");
    return t;
}

// A pane's own lines, as an edit shows them: the lines of the exchange it is marked against
// are left out, and so are the marks.
std::string PaneText(const HistoryPane& pane) {
    std::string text;
    bool first = true;
    for (const MarkedLine& line : pane.lines) {
        if (line.mark == DiffMark::Removed) continue;
        if (!first) text += "\r\n";
        first = false;
        text += line.line.text;
    }
    return text;
}

}  // namespace

Win32HistoryWindow::Win32HistoryWindow(CHistoryDlg& logic, HWND owner, Win32UiThread& ui)
    : m_logic(logic), m_ui(ui) {
    const DialogTemplate t = HistoryTemplate();
    m_window = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), owner, Proc,
                                            reinterpret_cast<LPARAM>(this));
    if (m_window == nullptr) return;
    m_ui.AddDialog(m_window);
    HWND list = Item(kList);
    const DWORD extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    for (int c = 0; c < kHistoryColumns; ++c) {
        std::wstring heading = Widen(HistoryColumnHeading(static_cast<HistoryColumn>(c)));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = c == static_cast<int>(HistoryColumn::TextResponse) ? 220 : 90;
        column.pszText = heading.data();
        ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                       reinterpret_cast<LPARAM>(&column));
    }
    m_logic.Attach(this);
}

Win32HistoryWindow::~Win32HistoryWindow() {
    if (m_window == nullptr) return;
    m_logic.Attach(nullptr);
    m_ui.RemoveDialog(m_window);
    ::DestroyWindow(m_window);
}

void Win32HistoryWindow::Show() {
    ::ShowWindow(m_window, SW_SHOW);
    ::SetForegroundWindow(m_window);
}

int Win32HistoryWindow::SelectedRow() const {
    return static_cast<int>(
        ::SendMessageW(Item(kList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void Win32HistoryWindow::Refill() {
    m_showing = true;
    HWND list = Item(kList);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    const CHistoryView& rows = m_logic.Rows();
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        const HistoryEntry& entry = rows.Row(row);
        for (int c = 0; c < kHistoryColumns; ++c) {
            std::wstring text = Widen(HistoryColumnText(entry, static_cast<HistoryColumn>(c)));
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(row);
            item.iSubItem = c;
            item.pszText = text.data();
            ::SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : row,
                           reinterpret_cast<LPARAM>(&item));
        }
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    m_showing = false;
}

void Win32HistoryWindow::ShowSelectedRow(std::size_t row) {
    const int selected = SelectedRow();
    if (row == kNoEntry ? selected < 0 : selected == static_cast<int>(row)) return;
    m_showing = true;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (selected >= 0) {
        ::SendMessageW(Item(kList), LVM_SETITEMSTATE, static_cast<WPARAM>(selected),
                       reinterpret_cast<LPARAM>(&state));
    }
    if (row != kNoEntry) {
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(Item(kList), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        ::SendMessageW(Item(kList), LVM_ENSUREVISIBLE, row, FALSE);
    }
    m_showing = false;
}

void Win32HistoryWindow::ShowPanes(const HistoryPane& request, const HistoryPane& reply) {
    SetWindowTextBytes(Item(kRequest), PaneText(request));
    SetWindowTextBytes(Item(kReply), PaneText(reply));
}

void Win32HistoryWindow::EnableButtons(bool, bool sendAgain) {
    ::EnableWindow(Item(kSendAgain), sendAgain);
}

INT_PTR CALLBACK Win32HistoryWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<Win32HistoryWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32HistoryWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kFilter:
                case kInBytes:
                    if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != BN_CLICKED) return FALSE;
                    m_logic.OnFilter(WindowText(Item(kFilter)),
                                     ::IsDlgButtonChecked(m_window, kInBytes) == BST_CHECKED);
                    return TRUE;
                case kSendAgain:
                    m_logic.OnSendAgain();
                    return TRUE;
                case IDCANCEL:  // Close, Escape
                    ::ShowWindow(m_window, SW_HIDE);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            ::ShowWindow(m_window, SW_HIDE);
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom == static_cast<UINT_PTR>(kList) && header->code == LVN_ITEMCHANGED) {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
                if (!m_showing && (change->uChanged & LVIF_STATE) &&
                    ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)) {
                    const int row = SelectedRow();
                    m_logic.OnSelect(row >= 0 ? static_cast<std::size_t>(row) : kNoEntry);
                }
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}
