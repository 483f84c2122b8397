#include "win32/DialogTemplate.h"

#include "window/ControlTable.h"

namespace {

const DialogClass kListViewClass{0, WC_LISTVIEWW};
const DialogClass kUpDownClass{0, UPDOWN_CLASSW};
const DialogClass kListBoxClass{0x0083, {}};
constexpr DWORD kTab = WS_TABSTOP;

DWORD FrameStyle(DialogFrame frame) {
    switch (frame) {
        case DialogFrame::Modal:
            return DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        case DialogFrame::Bare:
            return WS_POPUP | WS_BORDER;
        case DialogFrame::Resizable:
            return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                   WS_THICKFRAME;
    }
    return WS_POPUP;
}

const DialogClass& ClassOf(DialogKind kind) {
    switch (kind) {
        case DialogKind::DefaultButton:
        case DialogKind::Button:
        case DialogKind::CheckBox:
            return kButtonClass;
        case DialogKind::Label:
        case DialogKind::Text:
        case DialogKind::Icon:
            return kStaticClass;
        case DialogKind::UpDown:
            return kUpDownClass;
        case DialogKind::XmlPane:
            return kListBoxClass;
        case DialogKind::ReportList:
            return kListViewClass;
        default:
            return kEditClass;
    }
}

DWORD StyleOf(DialogKind kind) {
    const DWORD multiLine = WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
    switch (kind) {
        case DialogKind::DefaultButton:
            return kTab | BS_DEFPUSHBUTTON;
        case DialogKind::Button:
            return kTab | BS_PUSHBUTTON;
        case DialogKind::CheckBox:
            return kTab | BS_AUTOCHECKBOX;
        case DialogKind::Label:
            return SS_LEFT;
        case DialogKind::Text:
            return SS_LEFT | SS_NOPREFIX;
        case DialogKind::Icon:
            return SS_ICON;
        case DialogKind::Edit:
            return kTab | WS_BORDER | ES_AUTOHSCROLL;
        case DialogKind::WrappingEdit:
            return kTab | multiLine;  // no ES_WANTRETURN: Enter is OK, Ctrl+Enter a new line
        case DialogKind::TimeoutEdit:
            return kTab | WS_BORDER | ES_NUMBER | ES_RIGHT | ES_AUTOHSCROLL;
        case DialogKind::UpDown:
            return UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_SETBUDDYINT |
                   UDS_NOTHOUSANDS;
        case DialogKind::ReceiptText:
            // No line wraps: the receipt's 40 columns and the test case scroll sideways.
            return kTab | multiLine | ES_AUTOHSCROLL | ES_READONLY;
        case DialogKind::XmlPane:
            // Drawn line by line by its window (XmlPane), which keeps each line's text.
            return kTab | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWFIXED |
                   LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT;
        case DialogKind::ReportList:
            return kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                   LVS_NOSORTHEADER;
    }
    return 0;
}

}  // namespace

DialogTemplate TemplateOf(const DialogSpec& spec) {
    const bool fixed = spec.font == DialogFont::Fixed;
    DialogTemplate t(FrameStyle(spec.frame), {0, 0, spec.widthDlu, spec.heightDlu},
                     Widen(spec.caption), fixed ? L"Courier New" : L"MS Sans Serif",
                     static_cast<WORD>(fixed ? kReceiptFontPoints : 8));
    for (const DialogControl& row : spec.controls) {
        DWORD style = StyleOf(row.kind);
        if ((row.flags & kHidden) == 0) style |= WS_VISIBLE;
        if (row.flags & kDisabled) style |= WS_DISABLED;
        const bool captioned = ClassOf(row.kind).ordinal == kButtonClass.ordinal ||
                               row.kind == DialogKind::Label || row.kind == DialogKind::Text;
        t.Add(ClassOf(row.kind), row.id, style, row.rect,
              captioned ? Widen(row.text) : std::wstring());
    }
    return t;
}

DialogTemplate::DialogTemplate(DWORD style, DialogRect rect, std::wstring_view caption,
                               std::wstring_view font, WORD points) {
    Word(1);       // dlgVer
    Word(0xFFFF);  // signature: the extended form
    Dword(0);      // helpID
    Dword(0);      // exStyle
    Dword(style | DS_SETFONT);
    m_countAt = m_words.size();
    Word(0);  // cDlgItems, counted by Add
    for (int v : {rect.x, rect.y, rect.width, rect.height}) Word(static_cast<WORD>(v));
    Word(0);  // no menu
    Word(0);  // the predefined dialog class
    Text(caption);
    Word(points);
    Word(FW_NORMAL);
    Word(DEFAULT_CHARSET << 8);  // italic (low byte), charset (high byte)
    Text(font);
}

void DialogTemplate::Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void DialogTemplate::Text(std::wstring_view text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
}

// An even number of words is a whole number of DWORDs: after 23 words one zero is added, after 24
// none.
void DialogTemplate::AlignToDword() {
    if (m_words.size() % 2 != 0) Word(0);
}

void DialogTemplate::Add(const DialogClass& cls, int id, DWORD style, DialogRect rect,
                         std::wstring_view text, DWORD exStyle) {
    AlignToDword();  // every item starts on a DWORD boundary
    Dword(0);        // helpID
    Dword(exStyle);
    Dword(style | WS_CHILD);
    for (int v : {rect.x, rect.y, rect.width, rect.height}) Word(static_cast<WORD>(v));
    Dword(static_cast<DWORD>(id));
    if (cls.ordinal != 0) {
        Word(0xFFFF);
        Word(cls.ordinal);
    } else {
        Text(cls.name);
    }
    Text(text);
    Word(0);  // no creation data
    m_words[m_countAt] = static_cast<WORD>(++m_count);
}

std::wstring Widen(std::string_view text) {
    if (text.empty()) return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and a failure gives size 0 and an empty string.
    const int size =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                          size, nullptr, nullptr);
    return narrow;
}

std::string WindowText(HWND window) {
    // Most texts fit a small buffer: one message then, not two.
    wchar_t small[256];
    const int got = ::GetWindowTextW(window, small, 256);
    if (got < 255) return Narrow({small, got > 0 ? static_cast<std::size_t>(got) : 0});
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return Narrow(text);
}

void SetWindowTextBytes(HWND window, std::string_view text) {
    ::SetWindowTextW(window, Widen(text).c_str());
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Existing pairs stay as they are: "a\nb\r\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}
