#include "win32/Win32HistoryWindow.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "win32/Clipboard.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32UiThread.h"
#include "window/ControlIds.h"

namespace {

std::wstring ChooseFolderOfTheSystem(HWND owner) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = L"Save the Exchange in";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (chosen == nullptr) return {};
    wchar_t path[MAX_PATH] = {};
    const bool named = ::SHGetPathFromIDListW(chosen, path) != FALSE;
    ::CoTaskMemFree(chosen);
    return named ? path : std::wstring();
}

// The file to save the run as a scenario in, asked with the system's save dialog, which asks
// before it replaces a file; "" when the operator cancels.
std::wstring ChooseScenarioFileOfTheSystem(HWND owner) {
    wchar_t path[MAX_PATH * 4] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Scenarios (*.yaml, *.yml)\0*.yaml;*.yml\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(std::size(path));
    dialog.lpstrTitle = L"Save as Scenario";
    dialog.lpstrDefExt = L"yaml";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    return ::GetSaveFileNameW(&dialog) ? path : std::wstring();
}

}  // namespace

Win32HistoryWindow::Win32HistoryWindow(CHistoryDlg& logic, HWND owner, Win32UiThread& ui)
    : m_logic(logic), m_ui(ui) {
    const DialogTemplate t = TemplateOf(HistoryTable());
    m_window = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), owner, Proc,
                                            reinterpret_cast<LPARAM>(this));
    if (m_window == nullptr) return;
    RECT client{};
    ::GetClientRect(m_window, &client);
    m_templateClient = {client.right, client.bottom};
    m_ui.AddDialog(m_window);
    HWND list = Item(IDC_HISTORY_LIST);
    const DWORD extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    for (int c = 0; c < kHistoryColumns; ++c) {
        std::wstring heading = Widen(HistoryColumnHeading(static_cast<HistoryColumn>(c)));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = c == static_cast<int>(HistoryColumn::Duration) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = c == static_cast<int>(HistoryColumn::TextResponse) ? 220 : 90;
        column.pszText = heading.data();
        ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                       reinterpret_cast<LPARAM>(&column));
    }
    m_tips.Attach(list);
    m_requestPane.Attach(Item(IDC_HISTORY_REQUEST));
    m_replyPane.Attach(Item(IDC_HISTORY_REPLY));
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

void Win32HistoryWindow::SelectRow(int row) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    HWND list = Item(IDC_HISTORY_LIST);
    if (row < 0 || row >= static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0))) return;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&state));
    ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

int Win32HistoryWindow::SelectedRow() const {
    return static_cast<int>(::SendMessageW(Item(IDC_HISTORY_LIST), LVM_GETNEXTITEM,
                                           static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void Win32HistoryWindow::Refill() {
    m_showing = true;
    HWND list = Item(IDC_HISTORY_LIST);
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
    HWND list = Item(IDC_HISTORY_LIST);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (selected >= 0) {
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(selected),
                       reinterpret_cast<LPARAM>(&state));
    }
    if (row != kNoEntry) {
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        ::SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
    }
    m_showing = false;
}

void Win32HistoryWindow::ShowPanes(const HistoryPane& request, const HistoryPane& reply) {
    SetWindowTextBytes(Item(IDC_HISTORY_REQUEST_HEADING), request.heading);
    SetWindowTextBytes(Item(IDC_HISTORY_REPLY_HEADING), reply.heading);
    m_requestPane.Show(request);
    m_replyPane.Show(reply);
}

void Win32HistoryWindow::EnableButtons(bool selection, bool sendAgain) {
    for (int button : {IDC_HISTORY_COPY_REQUEST, IDC_HISTORY_COPY_REPLY, IDC_HISTORY_SAVE}) {
        ::EnableWindow(Item(button), selection);
    }
    ::EnableWindow(Item(IDC_HISTORY_SEND_AGAIN), sendAgain);
}

void Win32HistoryWindow::ShowCount(const std::string& text) {
    SetWindowTextBytes(Item(IDC_HISTORY_COUNT), text);
}

void Win32HistoryWindow::EnableSaveScenario(bool enabled) {
    ::EnableWindow(Item(IDC_HISTORY_SAVE_SCENARIO), enabled);
}

void Win32HistoryWindow::CopyBytes(ExchangeSide side) {
    if (const std::string* bytes = m_logic.CopyText(side)) PutOnClipboard(m_window, Widen(*bytes));
}

void Win32HistoryWindow::WarnOfFailedSave(const std::string& error) {
    ::MessageBoxW(m_window, Widen(error).c_str(), Widen(HistoryTable().caption).c_str(),
                  MB_OK | MB_ICONWARNING);
}

void Win32HistoryWindow::SaveSelected() {
    if (m_logic.Selected() == nullptr) return;
    const std::wstring folder =
        m_chooseFolder ? m_chooseFolder(m_window) : ChooseFolderOfTheSystem(m_window);
    if (folder.empty()) return;
    std::string error;
    if (!m_logic.Save(std::filesystem::path(folder), error)) WarnOfFailedSave(error);
}

void Win32HistoryWindow::SaveScenario() {
    if (!m_logic.SaveScenarioEnabled()) return;
    const std::wstring file = m_chooseScenarioFile ? m_chooseScenarioFile(m_window)
                                                   : ChooseScenarioFileOfTheSystem(m_window);
    if (file.empty()) return;
    std::string error;
    if (!m_logic.SaveScenario(std::filesystem::path(file), error)) WarnOfFailedSave(error);
}

void Win32HistoryWindow::Relayout() {
    RECT client{};
    ::GetClientRect(m_window, &client);
    const int extraWidth = client.right - m_templateClient.cx;
    const int extraHeight = client.bottom - m_templateClient.cy;
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(HistoryTable().controls.size()));
    for (const DialogControl& row : HistoryTable().controls) {
        if (row.id == IDC_STATIC || moves == nullptr) continue;
        RECT rect{row.rect.x, row.rect.y, row.rect.x + row.rect.width,
                  row.rect.y + row.rect.height};
        ::MapDialogRect(m_window, &rect);
        const DialogRect grown =
            Grown({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}, row.growth,
                  extraWidth, extraHeight);
        moves = ::DeferWindowPos(moves, Item(row.id), nullptr, grown.x, grown.y, grown.width,
                                 grown.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves != nullptr) ::EndDeferWindowPos(moves);
}

INT_PTR CALLBACK Win32HistoryWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        return TRUE;
    }
    // Null until WM_INITDIALOG has stored the object, so earlier messages get the default
    // handling.
    auto* self = reinterpret_cast<Win32HistoryWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32HistoryWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_HISTORY_FILTER:
                case IDC_HISTORY_IN_BYTES:
                    if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != BN_CLICKED) return FALSE;
                    m_logic.OnFilter(
                        WindowText(Item(IDC_HISTORY_FILTER)),
                        ::IsDlgButtonChecked(m_window, IDC_HISTORY_IN_BYTES) == BST_CHECKED);
                    return TRUE;
                case IDC_HISTORY_COPY_REQUEST:
                    CopyBytes(ExchangeSide::Request);
                    return TRUE;
                case IDC_HISTORY_COPY_REPLY:
                    CopyBytes(ExchangeSide::Reply);
                    return TRUE;
                case IDC_HISTORY_SAVE:
                    SaveSelected();
                    return TRUE;
                case IDC_HISTORY_SEND_AGAIN:
                    m_logic.OnSendAgain();
                    return TRUE;
                case IDC_HISTORY_SAVE_SCENARIO:
                    SaveScenario();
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
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            return m_requestPane.OnDrawItem(item) || m_replyPane.OnDrawItem(item);
        }
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) Relayout();
            return FALSE;
        case WM_GETMINMAXINFO: {
            // Never smaller than the template: the controls keep their places and sizes.
            if (m_templateClient.cx == 0) return FALSE;
            RECT frame{0, 0, m_templateClient.cx, m_templateClient.cy};
            ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(m_window, GWL_STYLE)),
                                 FALSE,
                                 static_cast<DWORD>(::GetWindowLongW(m_window, GWL_EXSTYLE)));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (m_tips.OnNotify(header)) return TRUE;
            if (header->idFrom == static_cast<UINT_PTR>(IDC_HISTORY_LIST) &&
                header->code == LVN_ITEMCHANGED) {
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
