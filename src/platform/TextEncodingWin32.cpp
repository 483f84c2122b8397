#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/TextEncoding.h"

namespace platform {
namespace {

// The conversions take lengths as int; a longer text goes in pieces of at most this many bytes.
constexpr std::size_t kPiece = std::size_t{1} << 28;

bool Ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The longest start of `text` of at most kPiece bytes that ends where a character of
// `codePage` ends.
std::size_t PieceLength(std::string_view text, UINT codePage) {
    if (text.size() <= kPiece) return text.size();
    std::size_t end = kPiece;
    if (codePage == CP_UTF8) {
        // A character is at most four bytes: step back over up to three continuation bytes.
        for (int k = 0; k < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++k) {
            --end;
        }
        return (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 ? kPiece : end;
    }
    CPINFO info{};
    if (!::GetCPInfo(codePage, &info) || info.MaxCharSize == 1) return end;
    // A lead byte can be told only from the start of a character: walk the piece.
    end = 0;
    while (end < kPiece) end += ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[end])) ? 2 : 1;
    return std::min(end, text.size());
}

// Appends `text` of code page `from` to `out` in code page `to`, through UTF-16.
void Convert(std::string_view text, UINT from, UINT to, std::string& out) {
    std::wstring wide;
    while (!text.empty()) {
        const std::size_t piece = PieceLength(text, from);
        const int size = static_cast<int>(piece);
        const int wideLength = ::MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
        if (wideLength > 0) {
            wide.resize(static_cast<std::size_t>(wideLength));
            ::MultiByteToWideChar(from, 0, text.data(), size, wide.data(), wideLength);
            const int length = ::WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0,
                                                     nullptr, nullptr);
            if (length > 0) {
                const std::size_t at = out.size();
                out.resize(at + static_cast<std::size_t>(length));
                ::WideCharToMultiByte(to, 0, wide.data(), wideLength, out.data() + at, length,
                                      nullptr, nullptr);
            }
        }
        text.remove_prefix(piece);
    }
}

// The system's ANSI code page, whatever the process's manifest made its own (GetACP).
UINT MachineCodePage() {
    static const UINT codePage = [] {
        DWORD number = 0;
        const bool read = ::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT,
                                           LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                           reinterpret_cast<LPWSTR>(&number),
                                           sizeof number / sizeof(WCHAR)) != 0;
        // A locale of Unicode only has no ANSI code page (0): the process's own is all there is.
        return read && number != 0 ? static_cast<UINT>(number) : ::GetACP();
    }();
    return codePage;
}

std::string_view Between(std::string_view text, UINT from, UINT to, std::string& buffer) {
    if (from == to || Ascii(text)) return text;
    buffer.clear();
    Convert(text, from, to, buffer);
    return buffer;
}

}  // namespace

bool ProcessTextIsUtf8() { return ::GetACP() == CP_UTF8; }

std::string_view ProcessTextToUtf8(std::string_view text, std::string& buffer) {
    if (ProcessTextIsUtf8() || Ascii(text)) return text;
    buffer.clear();
    Convert(text, CP_ACP, CP_UTF8, buffer);
    return buffer;
}

void AppendUtf8AsProcessText(std::string& out, std::string_view text) {
    if (ProcessTextIsUtf8() || Ascii(text)) {
        out.append(text);
    } else {
        Convert(text, CP_UTF8, CP_ACP, out);
    }
}

std::string_view ProcessTextToMachineText(std::string_view text, std::string& buffer) {
    return Between(text, ::GetACP(), MachineCodePage(), buffer);
}

std::string_view MachineTextToProcessText(std::string_view text, std::string& buffer) {
    return Between(text, MachineCodePage(), ::GetACP(), buffer);
}

}  // namespace platform
