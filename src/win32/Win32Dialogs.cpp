#include "win32/Win32Dialogs.h"

#include "reply/ReceiptDlg.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32UiThread.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

constexpr wchar_t kDialogFont[] = L"MS Sans Serif";
constexpr WORD kDialogPoints = 8;
constexpr DWORD kModalStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
const DialogClass kUpDownClass{0, UPDOWN_CLASSW};

constexpr DWORD kVisibleTab = WS_VISIBLE | WS_TABSTOP;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

std::wstring FromView(std::string_view text) { return Widen(text); }

void AddButton(DialogTemplate& t, int id, const wchar_t* caption, DluRect rect, bool isDefault) {
    t.Add(kButtonClass, id, kVisibleTab | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), rect,
          caption);
}

void AddLabel(DialogTemplate& t, const wchar_t* text, DluRect rect) {
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT, rect, text);
}

// The time-out edit with its up-down at its right edge, digits only.
void AddTimeout(DialogTemplate& t, int editId, int spinId, int x, int y) {
    t.Add(kEditClass, editId, kVisibleTab | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, {x, y, 40, 14});
    t.Add(kUpDownClass, spinId,
          WS_VISIBLE | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_SETBUDDYINT |
              UDS_NOTHOUSANDS,
          {0, 0, 10, 14});
}

DialogTemplate AcceptTermsTemplate() {
    DialogTemplate t(kModalStyle, {0, 0, 312, 176}, L"Accept Terms", kDialogFont, kDialogPoints);
    t.Add(kEditClass, IDC_ACCEPT_TERMS_TEXT,
          kVisibleTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, {29, 21, 253, 58});
    AddLabel(t, L"Timeout (sec)", {69, 92, 46, 8});
    AddTimeout(t, IDC_ACCEPT_TERMS_TIMEOUT, IDC_ACCEPT_TERMS_SPIN, 122, 90);
    AddButton(t, IDOK, L"OK", {75, 137, 50, 14}, true);
    AddButton(t, IDCANCEL, L"Cancel", {195, 137, 50, 14}, false);
    return t;
}

DialogTemplate AnswerSetupTemplate() {
    DialogTemplate t(kModalStyle, {0, 0, 170, 126}, L"Answer Setup", kDialogFont, kDialogPoints);
    const DWORD edit = kVisibleTab | WS_BORDER | ES_AUTOHSCROLL;
    AddLabel(t, L"Question", {13, 11, 73, 8});
    t.Add(kEditClass, IDC_ANSWER_SETUP_QUESTION, edit, {91, 7, 66, 17});
    AddLabel(t, L"Answer1", {13, 34, 73, 8});
    t.Add(kEditClass, IDC_ANSWER_SETUP_ANSWER1, edit, {91, 28, 66, 17});
    AddLabel(t, L"Answer2", {13, 54, 73, 8});
    t.Add(kEditClass, IDC_ANSWER_SETUP_ANSWER2, edit, {91, 49, 66, 17});
    AddButton(t, IDOK, L"OK", {60, 98, 50, 14}, true);
    AddLabel(t, L"Timeout", {13, 72, 64, 8});
    AddTimeout(t, IDC_ANSWER_SETUP_TIMEOUT, IDC_ANSWER_SETUP_SPIN, 91, 69);
    return t;
}

INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* data = reinterpret_cast<PromptDialogData*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            data = reinterpret_cast<PromptDialogData*>(lParam);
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
    if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) {
        return FALSE;
    }
    ::EndDialog(dialog, LOWORD(wParam));
    return TRUE;
}

INT_PTR CALLBACK ReceiptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowTextBytes(::GetDlgItem(dialog, IDC_RECEIPT_TEXT),
                           WithCrLf(*reinterpret_cast<const std::string*>(lParam)));
        ::SetFocus(::GetDlgItem(dialog, IDOK));
        return FALSE;  // the focus is set
    }
    return EndOnOkOrCancel(dialog, message, wParam);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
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
    // No caption and a thin border; Cancel starts hidden and disabled.
    DialogTemplate t(WS_POPUP | WS_BORDER, {0, 0, 186, 75}, L"", kDialogFont, kDialogPoints);
    t.Add(kStaticClass, IDC_PLEASE_WAIT_LABEL, WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
          {26, 17, 127, 19});
    AddLabel(t, L"Please Wait . . .", {67, 43, 51, 8});
    t.Add(kButtonClass, IDC_PLEASE_WAIT_CANCEL, WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON,
          {66, 57, 50, 14}, L"Cancel");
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
    m_ui.RemoveDialog(m_window);
    ::DestroyWindow(m_window);
}

void Win32PleaseWait::SetLabel(const std::string& text) {
    SetWindowTextBytes(::GetDlgItem(m_window, IDC_PLEASE_WAIT_LABEL), text);
}

void Win32PleaseWait::SetCancelButton(bool visible, bool enabled) {
    HWND cancel = ::GetDlgItem(m_window, IDC_PLEASE_WAIT_CANCEL);
    ::EnableWindow(cancel, enabled);
    ::ShowWindow(cancel, visible ? SW_SHOWNA : SW_HIDE);
}

INT_PTR CALLBACK Win32PleaseWait::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        return FALSE;  // it takes no focus of its own
    }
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
    const DialogTemplate t =
        data.templateId == IDD_ACCEPT_TERMS ? AcceptTermsTemplate() : AnswerSetupTemplate();
    const INT_PTR result = ::DialogBoxIndirectParamW(Instance(), t.Get(), owner, PromptProc,
                                                     reinterpret_cast<LPARAM>(&data));
    return result == IDOK ? IDOK : IDCANCEL;
}

void RunReceiptDialog(HWND owner, const std::string& text) {
    DialogTemplate t(kModalStyle, {0, 0, kReceiptWidthDlu, kReceiptHeightDlu},
                     FromView(kReceiptCaption), L"Courier New", kReceiptFontPoints);
    auto rect = [](const DialogRect& r) { return DluRect{r.x, r.y, r.width, r.height}; };
    // In the template's tab order, so OK has the focus when the window opens.
    AddButton(t, IDOK, L"OK", rect(kReceiptOkRect), true);
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, rect(kReceiptTopRulerRect),
          FromView(kReceiptRuler));
    // No line wraps: the receipt's 40 columns and the test case scroll sideways instead.
    t.Add(kEditClass, IDC_RECEIPT_TEXT,
          kVisibleTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
              ES_READONLY,
          rect(kReceiptEditRect));
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
          rect(kReceiptBottomRulerRect), FromView(kReceiptRuler));
    ::DialogBoxIndirectParamW(Instance(), t.Get(), owner, ReceiptProc,
                              reinterpret_cast<LPARAM>(&text));
}

void RunAboutBox(HWND owner) {
    DialogTemplate t(kModalStyle, {0, 0, kAboutWidthDlu, kAboutHeightDlu}, FromView(kAboutCaption),
                     kDialogFont, kDialogPoints);
    t.Add(kStaticClass, IDR_MAINFRAME, WS_VISIBLE | SS_ICON, {11, 14, 20, 20});
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, {40, 10, 150, 8},
          FromView(kAboutVersionLine));
    t.Add(kStaticClass, kStaticId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, {40, 25, 150, 8},
          FromView(kAboutSecondLine));
    AddButton(t, IDOK, L"OK", {203, 7, 50, 14}, true);
    ::DialogBoxIndirectParamW(Instance(), t.Get(), owner, AboutProc, 0);
}
