#include "win32/Win32ConsoleWindow.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/ConsoleDlg.h"
#include "win32/AmountField.h"
#include "win32/ConsoleLayout.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32Dialogs.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

// Column widths of the core are pixels of a font 6 pixels wide on average.
constexpr int kTemplateCharWidth = 6;
// Room a list cell keeps around its text.
constexpr int kCellMargin = 12;

// IDOK and IDCANCEL pass without a table entry, because the dialog manager sends them for keys
// even when no such button exists. Other ids must be buttons, since a zero notification code alone
// does not prove a click on one.
bool IsTableButton(int id) {
    if (id == IDOK || id == IDCANCEL) return true;
    const ControlSpec* spec = FindControl(id);
    return spec != nullptr &&
           (spec->kind == ControlKind::PushButton || spec->kind == ControlKind::CheckBox);
}

}  // namespace

Win32ConsoleWindow::Win32ConsoleWindow() {
    const DialogTemplate t = ConsoleTemplate();
    m_dialog = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), nullptr,
                                            DialogProc, reinterpret_cast<LPARAM>(this));
    if (m_dialog == nullptr) {
        throw std::runtime_error("the console window could not be created (error " +
                                 std::to_string(::GetLastError()) + ")");
    }
    m_ui.AddDialog(m_dialog);
    // Ctrl+H opens the history window, as in the Qt view.
    ACCEL history{FVIRTKEY | FCONTROL, 'H', static_cast<WORD>(IDM_HISTORY)};
    m_accelerators = ::CreateAcceleratorTableW(&history, 1);
    m_ui.SetAccelerators(m_dialog, m_accelerators);
}

Win32ConsoleWindow::~Win32ConsoleWindow() {
    m_historyWindow.reset();
    m_amountFields.clear();
    m_ui.SetAccelerators(m_dialog, nullptr);
    if (m_accelerators != nullptr) ::DestroyAcceleratorTable(m_accelerators);
    m_ui.RemoveDialog(m_dialog);
    ::DestroyWindow(m_dialog);
}

void Win32ConsoleWindow::Attach(CConsoleDlg* dlg) {
    // The history window shows the logic's history: it goes with the logic it was made for.
    if (dlg != m_dlg) m_historyWindow.reset();
    m_dlg = dlg;
}

void Win32ConsoleWindow::ShowHistory() {
    if (m_dlg == nullptr) return;
    if (!m_historyWindow) {
        m_historyWindow = std::make_unique<Win32HistoryWindow>(m_dlg->HistoryDlg(), m_dialog, m_ui);
        m_historyWindow->SelectRow(0);  // the newest exchange, as in the Qt view
    }
    m_historyWindow->Show();
}

INT_PTR CALLBACK Win32ConsoleWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<Win32ConsoleWindow*>(lParam);
        self->m_dialog = dialog;
        self->IndexControls();
        self->OnInit();
        return TRUE;
    }
    auto* self = reinterpret_cast<Win32ConsoleWindow*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

void Win32ConsoleWindow::IndexControls() {
    // One listing of the children, in the order GetDlgItem walks them; their own children
    // (a list's header, a combo's parts) are not the dialog's items.
    ::EnumChildWindows(m_dialog, IndexChild, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK Win32ConsoleWindow::IndexChild(HWND child, LPARAM param) {
    auto* self = reinterpret_cast<Win32ConsoleWindow*>(param);
    if (::GetParent(child) == self->m_dialog) self->m_items.emplace(::GetDlgCtrlID(child), child);
    return TRUE;
}

void Win32ConsoleWindow::OnInit() {
    for (const ControlSpec& spec : ConsoleControls()) {
        // The combo box copies each string during the call, so the temporary from Widen lives long
        // enough.
        for (std::string_view item : ComboItems(spec.id)) {
            ::SendMessageW(Item(spec.id), CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(Widen(item).c_str()));
        }
    }
    // The window menu holds the About item, after a separator.
    if (HMENU menu = ::GetSystemMenu(m_dialog, FALSE)) {
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, Widen(kAboutMenuItem).c_str());
        ::AppendMenuW(menu, MF_STRING, IDM_HISTORY, Widen(kHistoryMenuItem).c_str());
    }
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME))) {
        ::SendMessageW(m_dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ::SendMessageW(m_dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
}

INT_PTR Win32ConsoleWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HIWORD(wParam) == 1 && id == static_cast<int>(IDM_HISTORY)) {  // an accelerator
                ShowHistory();
                return TRUE;
            }
            if (HIWORD(wParam) != BN_CLICKED || !IsTableButton(id)) return FALSE;
            // Enter is IDOK, Escape IDCANCEL: the logic decides what they do.
            if (m_dlg != nullptr) {
                m_dlg->OnCommand(id);
            } else if (id == IDCANCEL) {
                EndDialog(IDCANCEL);
            }
            return TRUE;
        }
        case WM_CLOSE:
            // The window closes only through the logic's closing path, which ends the dialog.
            if (m_dlg != nullptr) {
                m_dlg->OnClose();
            } else {
                EndDialog(IDCANCEL);
            }
            return TRUE;
        case WM_NOTIFY:
            for (auto& [id, tips] : m_listTips) {
                if (tips.OnNotify(reinterpret_cast<const NMHDR*>(lParam))) return TRUE;
            }
            return FALSE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
                if (m_dlg != nullptr) m_dlg->OnSysCommand(IDM_ABOUTBOX, static_cast<long>(lParam));
                return TRUE;
            }
            if ((wParam & 0xFFF0) == IDM_HISTORY) {
                ShowHistory();
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// A drop-down list is read through its selected entry, and no selection gives an empty string. An
// id missing from the table is read as an ordinary window.
std::string Win32ConsoleWindow::GetDlgItemText(int id) const {
    const ControlSpec* spec = FindControl(id);
    if (spec != nullptr && spec->kind == ControlKind::DropDownList) {
        const int index = GetCurSel(id);
        return index < 0 ? std::string() : GetItemText(id, index);
    }
    return WindowText(Item(id));
}

// Only a multi-line edit has its line ends converted; other controls get the text unchanged.
void Win32ConsoleWindow::SetDlgItemText(int id, const std::string& text) {
    const ControlSpec* spec = FindControl(id);
    const bool multiLine = spec != nullptr && spec->kind == ControlKind::MultiLineEdit;
    SetWindowTextBytes(Item(id), multiLine ? WithCrLf(text) : text);
}

bool Win32ConsoleWindow::IsDlgButtonChecked(int id) const {
    return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32ConsoleWindow::CheckDlgButton(int id, bool checked) {
    ::SendMessageW(Item(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32ConsoleWindow::IsDlgItemEnabled(int id) const {
    HWND item = Item(id);
    return item != nullptr && ::IsWindowEnabled(item);
}

void Win32ConsoleWindow::EnableDlgItem(int id, bool enable) {
    if (HWND item = Item(id)) ::EnableWindow(item, enable);
}

bool Win32ConsoleWindow::IsDlgItemVisible(int id) const {
    // The control's own state, whether or not the window is shown yet.
    HWND item = Item(id);
    return item != nullptr && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32ConsoleWindow::ShowDlgItem(int id, bool show) {
    if (HWND item = Item(id)) ::ShowWindow(item, show ? SW_SHOWNA : SW_HIDE);
}

int Win32ConsoleWindow::GetCurSel(int id) const {
    const LRESULT index = ::SendMessageW(Item(id), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

// An index outside the list clears the selection: with three items, 2 selects the last, while 3 is
// sent as -1.
void Win32ConsoleWindow::SetCurSel(int id, int index) {
    const int count = GetItemCount(id);
    ::SendMessageW(Item(id), CB_SETCURSEL,
                   static_cast<WPARAM>(index >= 0 && index < count ? index : -1), 0);
}

int Win32ConsoleWindow::GetItemCount(int id) const {
    const LRESULT count = ::SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
    return count == CB_ERR ? 0 : static_cast<int>(count);
}

std::string Win32ConsoleWindow::GetItemText(int id, int index) const {
    HWND combo = Item(id);
    // CB_GETLBTEXT takes no buffer size, so the length must be known first. A bad index already
    // fails here, before anything is written.
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
}

void Win32ConsoleWindow::SetupReportList(int id, const std::vector<ListColumn>& columns) {
    HWND list = Item(id);
    if (list == nullptr) return;
    const DWORD extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    // The template's widths in this font's average character width, never less than the
    // heading needs.
    RECT unit{0, 0, 4, 8};
    ::MapDialogRect(m_dialog, &unit);
    const auto scaled = [&unit](int widthPx) {
        return widthPx * static_cast<int>(unit.right) / kTemplateCharWidth;
    };
    std::vector<ColumnBounds>& bounds = m_listColumns[id];
    const int first = Header_GetItemCount(ListView_GetHeader(list));
    // The headings measured as LVM_GETSTRINGWIDTH measures a text, in the list's font, on one
    // device context for all of them.
    HDC dc = ::GetDC(list);
    HGDIOBJ oldFont =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    // The list lays itself out once for all its new columns.
    SetListRedraw(id, false);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::wstring heading = Widen(columns[i].heading);
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, heading.c_str(), static_cast<int>(heading.size()), &extent);
        const int needed = static_cast<int>(extent.cx) + kCellMargin;
        const int width = std::max(scaled(columns[i].widthPx), needed);
        bounds.push_back({width, std::max(width, scaled(columns[i].maxWidthPx))});
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = width;
        column.pszText = heading.data();
        ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(first + static_cast<int>(i)),
                       reinterpret_cast<LPARAM>(&column));
    }
    SetListRedraw(id, true);
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(list, dc);
    m_listTips[id].Attach(list);
}

std::vector<ListColumn> Win32ConsoleWindow::GetListColumns(int id) const {
    std::vector<ListColumn> columns;
    HWND list = Item(id);
    const int count = list != nullptr ? Header_GetItemCount(ListView_GetHeader(list)) : 0;
    const auto bounds = m_listColumns.find(id);
    for (int c = 0; c < count; ++c) {
        wchar_t heading[256] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = heading;
        column.cchTextMax = 256;
        ::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c),
                       reinterpret_cast<LPARAM>(&column));
        const bool known =
            bounds != m_listColumns.end() && c < static_cast<int>(bounds->second.size());
        columns.push_back(
            {Narrow(heading), column.cx, known ? bounds->second[static_cast<std::size_t>(c)].most : 0});
    }
    return columns;
}

void Win32ConsoleWindow::DeleteAllRows(int id) {
    HWND list = Item(id);
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    const auto bounds = m_listColumns.find(id);
    if (bounds == m_listColumns.end()) return;
    for (std::size_t c = 0; c < bounds->second.size(); ++c) {
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, c, bounds->second[c].first);
    }
}

void Win32ConsoleWindow::AppendRow(int id, const std::vector<std::string>& cells) {
    HWND list = Item(id);
    if (list == nullptr) return;
    const int columns = Header_GetItemCount(ListView_GetHeader(list));
    LVITEMW row{};
    row.mask = LVIF_TEXT;
    row.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::wstring first = cells.empty() ? std::wstring() : Widen(cells[0]);
    row.pszText = first.data();
    row.iItem =
        static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
    if (row.iItem < 0) return;
    for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c) {
        std::wstring text = Widen(cells[static_cast<std::size_t>(c)]);
        if (c > 0) {
            LVITEMW cell{};
            cell.iSubItem = c;
            cell.pszText = text.data();
            ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row.iItem),
                           reinterpret_cast<LPARAM>(&cell));
        }
        // Each column but the last widens to the widest text it was given, up to its bound,
        // so a time or a pad state is never cut and one long text does not crowd out the
        // others; the last takes the rest. What does not fit ends in an ellipsis, and the
        // cell's tooltip shows it whole.
        const auto bounds = m_listColumns.find(id);
        if (c + 1 < columns && bounds != m_listColumns.end() &&
            c < static_cast<int>(bounds->second.size())) {
            const int needed = std::min(
                static_cast<int>(::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                reinterpret_cast<LPARAM>(text.c_str()))) +
                    kCellMargin,
                bounds->second[static_cast<std::size_t>(c)].most);
            if (needed > static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0))) {
                ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), needed);
            }
        }
    }
}

int Win32ConsoleWindow::GetRowCount(int id) const {
    return static_cast<int>(::SendMessageW(Item(id), LVM_GETITEMCOUNT, 0, 0));
}

std::string Win32ConsoleWindow::GetRowText(int id, int row, int column) const {
    if (row < 0 || row >= GetRowCount(id)) return {};
    return Narrow(ListCellText(Item(id), row, column));
}

void Win32ConsoleWindow::SetListRedraw(int id, bool redraw) {
    HWND list = Item(id);
    ::SendMessageW(list, WM_SETREDRAW, redraw ? TRUE : FALSE, 0);
    // Switching redrawing on again repaints everything changed meanwhile, once.
    if (redraw) ::InvalidateRect(list, nullptr, TRUE);
}

void Win32ConsoleWindow::EnsureRowVisible(int id, int row) {
    // The range is checked against the current rows, so a row number kept from before
    // DeleteAllRows is ignored if it no longer exists.
    if (row < 0 || row >= GetRowCount(id)) return;
    ::SendMessageW(Item(id), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void Win32ConsoleWindow::SetFixedPitchFont(int id) {
    // A window not yet shown has nothing to redraw: its first paint draws the new font.
    ::SendMessageW(Item(id), WM_SETFONT,
                   reinterpret_cast<WPARAM>(::GetStockObject(SYSTEM_FIXED_FONT)),
                   ::IsWindowVisible(m_dialog) ? TRUE : FALSE);
}

void Win32ConsoleWindow::SubclassAmountEdit(int id, CAmountEdit& edit) {
    HWND field = Item(id);
    if (field == nullptr) return;
    // Stored by id so that the host outlives this call; the destructor clears the map before the
    // dialog goes.
    m_amountFields[id] = std::make_unique<AmountFieldHost>(field, edit);
}

void Win32ConsoleWindow::OpenMessageBox(const std::string& text) {
    ::MessageBoxW(m_dialog, Widen(text).c_str(), Widen(kMessageBoxCaption).c_str(), MB_OK);
}

void Win32ConsoleWindow::OpenAboutBox() { RunAboutBox(m_dialog); }

void Win32ConsoleWindow::MessageBeep() { ::MessageBeep(0xFFFFFFFF); }

int Win32ConsoleWindow::OpenPrompt(PromptDialogData& data) {
    return RunPromptDialog(m_dialog, data);
}

void Win32ConsoleWindow::OpenReceipt(const std::string& text) { RunReceiptDialog(m_dialog, text); }

// The dialog is modeless, so it is hidden here instead of being ended through Windows. Its handle
// stays valid until the destructor, so controls can still be read.
void Win32ConsoleWindow::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    if (m_historyWindow) ::ShowWindow(m_historyWindow->Window(), SW_HIDE);
    ::ShowWindow(m_dialog, SW_HIDE);
}

unsigned long Win32ConsoleWindow::WindowHandle() const {
    // Window handles keep to 32 bits, also on 64-bit Windows.
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(m_dialog));
}

void Win32ConsoleWindow::EnableWindow(bool enable) {
    // Windows this one owns (the Please Wait window) keep taking input while it is disabled.
    ::EnableWindow(m_dialog, enable);
}

bool Win32ConsoleWindow::IsWindowEnabled() const { return ::IsWindowEnabled(m_dialog) != FALSE; }

// The caller owns the view and must release it before this window goes, because the view keeps a
// reference to it. A null result means that the window could not be made.
std::unique_ptr<IPleaseWaitView> Win32ConsoleWindow::CreatePleaseWait(
    std::function<void()> onCancel) {
    // The view tells this window of its own going, so PleaseWaitWindow() never names a dead one.
    class View : public IPleaseWaitView {
    public:
        View(Win32ConsoleWindow& owner, std::function<void()> onCancel)
            : m_owner(owner), m_window(owner.m_dialog, owner.m_ui, std::move(onCancel)) {
            if (m_window.valid()) m_owner.SetPleaseWaitWindow(m_window.Window());
        }
        // This body runs before m_window is destroyed, so the owner drops the handle first.
        ~View() override { m_owner.SetPleaseWaitWindow(nullptr); }
        bool valid() const { return m_window.valid(); }
        void SetLabel(const std::string& text) override { m_window.SetLabel(text); }
        void SetCancelButton(bool visible, bool enabled) override {
            m_window.SetCancelButton(visible, enabled);
        }

    private:
        Win32ConsoleWindow& m_owner;
        Win32PleaseWait m_window;
    };
    auto view = std::make_unique<View>(*this, std::move(onCancel));
    if (!view->valid()) return nullptr;
    return view;
}
