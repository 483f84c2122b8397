/*
 * Builds an extended dialog template as one growing run of 16-bit words, and converts text between
 * the ANSI code page and UTF-16. The constructor writes the header in the order Windows reads it;
 * each Add then appends one item and brings the header's item count up to date.
 */
#include "win32/DialogTemplate.h"

DialogTemplate::DialogTemplate(DWORD style, DluRect rect, std::wstring_view caption,
                               std::wstring_view font, WORD points) {
    Word(1);       // dlgVer
    Word(0xFFFF);  // signature: the extended form
    Dword(0);      // helpID
    Dword(0);      // exStyle
    Dword(style | DS_SETFONT);
    // An index, not a pointer, because the vector may move its storage as it grows.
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

void DialogTemplate::Add(const DialogClass& cls, int id, DWORD style, DluRect rect,
                         std::wstring_view text, DWORD exStyle) {
    AlignToDword();  // every item starts on a DWORD boundary
    Dword(0);        // helpID
    Dword(exStyle);
    Dword(style | WS_CHILD);
    for (int v : {rect.x, rect.y, rect.width, rect.height}) Word(static_cast<WORD>(v));
    Dword(static_cast<DWORD>(id));
    if (cls.ordinal != 0) {
        // 0xFFFF tells Windows that a class ordinal follows instead of a name.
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
    // One more for the terminator, which the returned length leaves out.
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
