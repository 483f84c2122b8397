/*
 * Turns a marked exchange into rows of an owner-drawn list box, paints them part by part and
 * copies the selected ones. Attach comes first, since it supplies the list and the font that the
 * rest uses. Show then builds m_lines and fills the list from it in the same order, so a row
 * number means the same line in both. Painting and copying both read m_lines by that number, and
 * the subclass procedure routes the copy and select-all keys here.
 */
#include "win32/XmlPane.h"

#include <algorithm>
#include <cwchar>

#include "win32/Clipboard.h"
#include "win32/DialogTemplate.h"

namespace {

// With ListProc this identifies the subclass, so setting and removing it must pass the same pair.
constexpr UINT_PTR kSubclassId = 0x54425850;  // "TBXP"
constexpr int kMargin = 2;                    // pixels left of each line

COLORREF ColourOf(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

}  // namespace

// The subclass holds a bare pointer to this pane, so it is removed before the pane's memory goes;
// a later message would otherwise reach a dead object.
XmlPane::~XmlPane() {
    if (m_list != nullptr) ::RemoveWindowSubclass(m_list, ListProc, kSubclassId);
    if (m_font != nullptr) ::DeleteObject(m_font);
}

// Only the first list that isn't null is taken; later calls change nothing.
void XmlPane::Attach(HWND list) {
    if (m_list != nullptr || list == nullptr) return;
    m_list = list;
    // A fixed-pitch font of the dialog's height, so the indentation lines up.
    LOGFONTW look{};
    const auto dialogFont = reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0));
    if (dialogFont == nullptr || ::GetObjectW(dialogFont, sizeof look, &look) == 0) {
        // A negative height asks for the height of the characters, without the cell's internal
        // leading.
        look.lfHeight = -11;
    }
    look.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    look.lfWeight = FW_NORMAL;
    std::wcscpy(look.lfFaceName, L"Courier New");
    m_font = ::CreateFontIndirectW(&look);
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    // The row height comes from the new font's own metrics: a tmHeight of 14 gives rows of 15
    // pixels.
    HDC dc = ::GetDC(list);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, metrics.tmHeight + 1);
    ::SetWindowSubclass(list, ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void XmlPane::Show(const HistoryPane& pane) {
    m_lines.clear();
    m_lines.reserve(pane.lines.size());
    std::size_t longest = 0;
    for (const MarkedLine& marked : pane.lines) {
        Line& line = m_lines.emplace_back();
        line.mark = marked.mark;
        line.text = Widen(DiffGutter(marked.mark));
        // Spans count bytes; the list counts UTF-16 units, so each piece is converted alone.
        const std::string_view text = marked.line.text;
        std::size_t at = 0;
        // Spans must be in order and not overlap, because each gap runs from the end of the last
        // span to the start of the next. A two-byte é before a span moves its start by one unit,
        // not two.
        for (const XmlSpan& span : marked.line.spans) {
            line.text += Widen(text.substr(at, span.begin - at));
            const std::wstring piece = Widen(text.substr(span.begin, span.length));
            line.spans.push_back({line.text.size(), piece.size(), span.part});
            line.text += piece;
            at = span.begin + span.length;
        }
        // The clamp keeps substr from throwing when the last span ends past the text.
        line.text += Widen(text.substr(std::min(at, text.size())));
        longest = std::max(longest, line.text.size());
    }
    ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(m_list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(m_list, LB_INITSTORAGE, m_lines.size(), m_lines.size() * 64);
    for (const Line& line : m_lines) {
        ::SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.text.c_str()));
    }
    // As wide as the longest line in the fixed-pitch font, so it scrolls to every character.
    HDC dc = ::GetDC(m_list);
    // At 7 pixels a character, a longest line of 80 gives 80 * 7 + 4 = 564 pixels, a margin on
    // both sides.
    HGDIOBJ old = ::SelectObject(dc, m_font);
    SIZE character{};
    ::GetTextExtentPoint32W(dc, L"M", 1, &character);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_list, dc);
    ::SendMessageW(m_list, LB_SETHORIZONTALEXTENT,
                   static_cast<WPARAM>(longest) * static_cast<WPARAM>(character.cx) + 2 * kMargin,
                   0);
    ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
}

// False lets the parent offer the item to another pane.
bool XmlPane::OnDrawItem(const DRAWITEMSTRUCT* item) {
    if (item->hwndItem != m_list || m_list == nullptr) return false;
    HDC dc = item->hDC;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // An empty list that has the focus sends an itemID of -1, which as unsigned fails this test:
    // the row gets its background and focus frame but no text.
    const Line* line =
        item->itemID < m_lines.size() ? &m_lines[item->itemID] : nullptr;
    COLORREF background = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    // Selection wins over the mark's background.
    if (!selected && line != nullptr && line->mark != DiffMark::Same) {
        background = ColourOf(MarkBackground(line->mark));
    }
    ::SetBkColor(dc, background);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &item->rcItem, nullptr, 0, nullptr);
    if (line != nullptr) {
        HGDIOBJ old = ::SelectObject(dc, m_font);
        ::SetBkMode(dc, TRANSPARENT);
        const int y = item->rcItem.top;
        int x = item->rcItem.left + kMargin;
        // Draws [from, to) of the line in `colour`, moving x past it.
        auto draw = [&](std::size_t from, std::size_t to, COLORREF colour) {
            if (to <= from) return;
            ::SetTextColor(dc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : colour);
            const int length = static_cast<int>(to - from);
            ::TextOutW(dc, x, y, line->text.c_str() + from, length);
            SIZE size{};
            ::GetTextExtentPoint32W(dc, line->text.c_str() + from, length, &size);
            x += size.cx;
        };
        const COLORREF text = ColourOf(PartColour(XmlPart::Text));
        // Counted in bytes but used as UTF-16 units, which agree only while the gutters are ASCII.
        const std::size_t gutter = DiffGutter(line->mark).size();
        draw(0, gutter, line->mark != DiffMark::Same ? ColourOf(MarkGutter(line->mark)) : text);
        // With a gutter of 2, a span at 5 of length 3 and 12 units in all, the pieces drawn are
        // 0-2, 2-5, 5-8 and 8-12.
        std::size_t at = gutter;
        for (const Span& span : line->spans) {
            draw(at, span.start, text);
            draw(span.start, span.start + span.length, ColourOf(PartColour(span.part)));
            at = span.start + span.length;
        }
        draw(at, line->text.size(), text);
        ::SelectObject(dc, old);
    }
    // DrawFocusRect inverts pixels, so it relies on the background having just been repainted.
    if (item->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item->rcItem);
    return true;
}

void XmlPane::CopySelectedLines() const {
    const auto count = static_cast<int>(::SendMessageW(m_list, LB_GETSELCOUNT, 0, 0));
    // Also covers LB_ERR, which is negative.
    if (count <= 0) return;
    std::vector<int> rows(static_cast<std::size_t>(count));
    ::SendMessageW(m_list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                   reinterpret_cast<LPARAM>(rows.data()));
    std::wstring text;
    for (int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= m_lines.size()) continue;
        if (!text.empty()) text += L"\r\n";
        // The copied text includes the diff gutter.
        text += m_lines[static_cast<std::size_t>(row)].text;
    }
    PutOnClipboard(m_list, text);
}

LRESULT CALLBACK XmlPane::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<XmlPane*>(data);
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    if (message == WM_COPY || (message == WM_KEYDOWN && control && wParam == 'C')) {
        self->CopySelectedLines();
        return 0;
    }
    // The range's end is inclusive: 20 lines select 0 to 19, and an empty pane asks for 0, not -1.
    if (message == WM_KEYDOWN && control && wParam == 'A') {
        ::SendMessageW(list, LB_SELITEMRANGEEX, 0,
                       std::max<LPARAM>(0, static_cast<LPARAM>(self->m_lines.size()) - 1));
        return 0;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}
