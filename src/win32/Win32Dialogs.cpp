#include "win32/Win32Dialogs.h"

#include "win32/DialogTemplate.h"
#include "win32/Win32UiThread.h"
#include "window/ControlIds.h"
#include "window/DialogTables.h"

namespace {

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer. Messages such as WM_SETFONT arrive earlier, so
    // only the branches for IDOK and IDCANCEL may use it.
    auto* data = reinterpret_cast<PromptDialogData*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            data = reinterpret_cast<PromptDialogData*>(lParam);
            // Both maps are keyed by control ID, so the caller decides which controls of the
            // chosen template are filled and read back.
            for (const auto& [id, range] : data->spinRanges) {
                ::SendDlgItemMessageW(dialog, id, UDM_SETRANGE32, static_cast<WPARAM>(range.first),
                                      static_cast<LPARAM>(range.second));
            }
            for (const auto& [id, text] : data->texts) {
                SetWindowTextBytes(::GetDlgItem(dialog, id), WithCrLf(text));
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                // The texts must be read before the dialog ends, while its controls still exist.
                // They replace the caller's strings in place; the Cancel path leaves those as they
                // were.
                for (auto& [id, text] : data->texts) text = WindowText(::GetDlgItem(dialog, id));
                ::EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// OK, Enter (IDOK), Escape and the close box (IDCANCEL) all close a window that only shows.
INT_PTR EndOnOkOrCancel(HWND dialog, UINT message, WPARAM wParam) {
    // FALSE leaves the message to the system's dialog handling, which turns WM_CLOSE into the
    // IDCANCEL command accepted here.
    if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) {
        return FALSE;
    }
    ::EndDialog(dialog, LOWORD(wParam));
    return TRUE;
}

INT_PTR CALLBACK ReceiptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The string belongs to the caller of RunReceiptDialog, which is blocked while the dialog
        // is open. It is read only here, so the pointer is not kept.
        SetWindowTextBytes(::GetDlgItem(dialog, IDC_RECEIPT_TEXT),
                           WithCrLf(*reinterpret_cast<const std::string*>(lParam)));
        ::SetFocus(::GetDlgItem(dialog, IDOK));
        return FALSE;  // the focus is set
    }
    return EndOnOkOrCancel(dialog, message, wParam);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // IDR_MAINFRAME is both the icon's resource ID and the ID of the static that shows it. If
        // the icon cannot be loaded, the box opens without one.
        if (HICON icon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME))) {
            ::SendDlgItemMessageW(dialog, IDR_MAINFRAME, STM_SETICON,
                                  reinterpret_cast<WPARAM>(icon), 0);
        }
        return TRUE;
    }
    return EndOnOkOrCancel(dialog, message, wParam);
}

}  // namespace

Win32PleaseWait::Win32PleaseWait(HWND owner, Win32UiThread& ui, std::function<void()> onCancel)
    : m_ui(ui), m_onCancel(std::move(onCancel)) {
    const DialogTemplate t = TemplateOf(PleaseWaitTable());
    m_window = ::CreateDialogIndirectParamW(Instance(), t.Get(), owner, Proc,
                                            reinterpret_cast<LPARAM>(this));
    if (m_window == nullptr) return;
    POINT corner{0, 0};
    ::ClientToScreen(owner, &corner);
    ::SetWindowPos(m_window, nullptr, corner.x, corner.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_window, SW_SHOW);
    m_ui.AddDialog(m_window);
}

Win32PleaseWait::~Win32PleaseWait() {
    if (m_window == nullptr) return;
    // Taken off the loop's list before it is destroyed, so that the list never keeps a handle the
    // system may give to another window.
    m_ui.RemoveDialog(m_window);
    ::DestroyWindow(m_window);
}

void Win32PleaseWait::SetLabel(const std::string& text) {
    SetWindowTextBytes(::GetDlgItem(m_window, IDC_PLEASE_WAIT_LABEL), text);
}

void Win32PleaseWait::SetCancelButton(bool visible, bool enabled) {
    // SW_SHOWNA shows the button without activating it. Visibility and enabling are independent,
    // so a visible button can be greyed.
    HWND cancel = ::GetDlgItem(m_window, IDC_PLEASE_WAIT_CANCEL);
    ::EnableWindow(cancel, enabled);
    ::ShowWindow(cancel, visible ? SW_SHOWNA : SW_HIDE);
}

INT_PTR CALLBACK Win32PleaseWait::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        return FALSE;  // it takes no focus of its own
    }
    // Null for messages sent before WM_INITDIALOG, hence the test before the callback is used.
    auto* self = reinterpret_cast<Win32PleaseWait*>(::GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_PLEASE_WAIT_CANCEL && HIWORD(wParam) == BN_CLICKED &&
                self != nullptr && self->m_onCancel) {
                self->m_onCancel();
            }
            return TRUE;  // Enter and Escape (IDOK, IDCANCEL) do nothing
        case WM_CLOSE:
            return TRUE;  // only its owner closes it, by destroying the view
        default:
            return FALSE;
    }
}

int RunPromptDialog(HWND owner, PromptDialogData& data) {
    if (data.templateId != IDD_ACCEPT_TERMS && data.templateId != IDD_ANSWER_SETUP) {
        return IDCANCEL;
    }
    const DialogTemplate t = TemplateOf(*FindDialogTable(data.templateId));
    const INT_PTR result = ::DialogBoxIndirectParamW(Instance(), t.Get(), owner, PromptProc,
                                                     reinterpret_cast<LPARAM>(&data));
    return result == IDOK ? IDOK : IDCANCEL;
}

void RunReceiptDialog(HWND owner, const std::string& text) {
    const DialogTemplate t = TemplateOf(ReceiptTable());
    ::DialogBoxIndirectParamW(Instance(), t.Get(), owner, ReceiptProc,
                              reinterpret_cast<LPARAM>(&text));
}

void RunAboutBox(HWND owner) {
    const DialogTemplate t = TemplateOf(AboutBoxTable());
    ::DialogBoxIndirectParamW(Instance(), t.Get(), owner, AboutProc, 0);
}
