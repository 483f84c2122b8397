#pragma once

// A pane of the history window on Win32: a marked exchange's pretty lines in an owner-drawn
// list box, each line after its diff gutter, each part in its colour and a marked line on its
// background (HistoryDlg's colours), in a fixed-pitch font, scrolling both ways. It draws only
// the lines in view, so the printer's largest text (256 KB or 20,000 lines) shows at once. The
// list box keeps each line's text (LB_GETTEXT reads it); the operator selects lines with the
// mouse and the keys, and Ctrl+C copies them, Ctrl+A selects them all.

#include <string>
#include <vector>

#include "history/HistoryDlg.h"
#include "win32/Win32Api.h"

class XmlPane {
public:
    XmlPane() = default;
    ~XmlPane();
    XmlPane(const XmlPane&) = delete;
    XmlPane& operator=(const XmlPane&) = delete;

    // Takes over the owner-drawn list box `list` (LBS_OWNERDRAWFIXED, LBS_HASSTRINGS).
    void Attach(HWND list);
    void Show(const HistoryPane& pane);
    // The list box's WM_DRAWITEM, which comes to its parent: true when it was this pane's.
    bool OnDrawItem(const DRAWITEMSTRUCT* item);

private:
    struct Span {
        std::size_t start;  // in UTF-16 units of the line, its gutter included
        std::size_t length;
        XmlPart part;
    };
    struct Line {
        std::wstring text;
        std::vector<Span> spans;
        DiffMark mark;
    };
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
    void CopySelectedLines() const;

    HWND m_list = nullptr;
    HFONT m_font = nullptr;
    std::vector<Line> m_lines;
};
