#include "win32/ConsoleLayout.h"

#include <algorithm>
#include <map>

#include "window/AmountEdit.h"
#include "window/ControlIds.h"

namespace {

constexpr int kMargin = 7;
constexpr int kColumnGap = 7;
constexpr int kFrameGap = 3;
constexpr int kRowGap = 3;
constexpr int kCellGap = 3;
// A group box's border and title around its grid.
constexpr int kBoxSide = 6;
constexpr int kBoxTop = 11;
constexpr int kBoxBottom = 5;
constexpr int kTextHeight = 8;
// Dialog units per character of a caption: the font's average character is 4 units wide, and
// captions are mostly lower case.
constexpr double kCharWidth = 3.6;

// A column span of 0 marks a cell that is not used, such as that of a control without a label.
bool Present(const GridCell& cell) { return cell.colSpan > 0; }

int TextWidth(std::string_view text) {
    // The longest line; "&" marks a mnemonic and takes no room.
    int longest = 0;
    int line = 0;
    for (char c : text) {
        if (c == '\n') {
            longest = std::max(longest, line);
            line = 0;
        } else if (c != '&') {
            ++line;
        }
    }
    // The last line has no '\n' after it, so it is compared here. "&Copy" counts 4 characters:
    // 14.4 is cut to 14, and 2 spare units make 16.
    return static_cast<int>(std::max(longest, line) * kCharWidth) + 2;
}

bool MultiLineCaption(const ControlSpec& spec) {
    return spec.text.find('\n') != std::string_view::npos;
}

int ControlHeight(const ControlSpec& spec) {
    switch (spec.kind) {
        case ControlKind::PushButton:
            return MultiLineCaption(spec) ? 20 : 14;
        case ControlKind::CheckBox:
            return 10;
        case ControlKind::Static:
            return kTextHeight;
        case ControlKind::MultiLineEdit:
            return 40;
        case ControlKind::SunkenStatic:
            return kTextResponseHeightDlu;
        case ControlKind::ReportList:
            return 0;  // takes the room its column has left
        default:
            return 12;
    }
}

// The narrowest a control may be in its cell.
int ControlWidth(const ControlSpec& spec) {
    switch (spec.kind) {
        case ControlKind::PushButton:
            return TextWidth(spec.text) + 8;
        case ControlKind::CheckBox:
            return TextWidth(spec.text) + 10;
        case ControlKind::Static:
            return std::max(TextWidth(spec.text), 40);  // the logic writes a value there
        case ControlKind::SunkenStatic:
            return kTextResponseWidthDlu;
        case ControlKind::DropDownList:
            return 50;
        case ControlKind::AmountEdit:
            // The largest amount, 123456.78, in the fixed-pitch font (8 by 16 pixels, 6 units
            // by 12 in the dialog's font) with the edit's border and margins.
            return 58;
        default:
            return 40;
    }
}

struct Grid {
    std::vector<int> colX, colWidth, rowY, rowHeight;
    // Measured from the left edge of the first column to the right edge of the last, so the gaps
    // between them count: columns 40 and 50 wide at x 0 and 43 span 93.
    int Span(const GridCell& cell) const {
        const int last = cell.col + cell.colSpan - 1;
        return colX[static_cast<std::size_t>(last)] + colWidth[static_cast<std::size_t>(last)] -
               colX[static_cast<std::size_t>(cell.col)];
    }
};

struct FrameItems {
    std::vector<const ControlSpec*> controls;
};

// Column widths for a frame `width` wide: each column as wide as its widest single-cell item,
// the room left shared by the field columns (every column in a frame without labels).
std::vector<int> ColumnWidths(const FrameSpec& frame, const FrameItems& items, int width) {
    int columns = 1;
    std::vector<std::pair<GridCell, int>> cells;
    for (const ControlSpec* spec : items.controls) {
        cells.emplace_back(spec->cell, ControlWidth(*spec));
        if (!spec->label.empty() && Present(spec->labelCell)) {
            cells.emplace_back(spec->labelCell, TextWidth(spec->label));
        }
    }
    for (const auto& [cell, w] : cells) columns = std::max(columns, cell.col + cell.colSpan);
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    for (const auto& [cell, w] : cells) {
        if (cell.colSpan == 1) {
            auto& column = widths[static_cast<std::size_t>(cell.col)];
            column = std::max(column, w);
        }
    }
    // With labelled fields, even columns hold labels and keep their width while odd ones grow.
    // Such a frame needs at least two columns, as the spare room is divided by the number of
    // growing ones.
    std::vector<std::size_t> growing;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (!frame.labelledFields || c % 2 == 1) growing.push_back(c);
    }
    // An item across columns gets what it lacks from the last of them.
    for (const auto& [cell, w] : cells) {
        if (cell.colSpan < 2) continue;
        int spanned = (cell.colSpan - 1) * kCellGap;
        for (int c = cell.col; c < cell.col + cell.colSpan; ++c) {
            spanned += widths[static_cast<std::size_t>(c)];
        }
        // Runs after the single-cell widths are known. An item 100 wide over two columns of 40 has
        // 40 + 40 + 3 = 83, so the last column grows by 17.
        if (spanned < w)
            widths[static_cast<std::size_t>(cell.col + cell.colSpan - 1)] += w - spanned;
    }
    const int gaps = (columns - 1) * kCellGap;
    int used = gaps;
    for (int w : widths) used += w;
    if (used <= width) {
        // Whole units only: 97 spare units over two columns give 48 each and leave one unused at
        // the right.
        const int share = (width - used) / static_cast<int>(growing.size());
        for (std::size_t c : growing) widths[c] += share;
    } else {
        // Too tight: every column gives up room in proportion to its width.
        const int room = width - gaps;
        const int total = used - gaps;
        // Multiplied before dividing, so the integer ratio does not become 0. Two columns of 60 in
        // a width of 100 have room 97 and total 120, so each gets 48; rounding down keeps the sum
        // within the room.
        for (int& w : widths) w = w * room / total;
    }
    return widths;
}

}  // namespace

ConsoleLayout LayOutConsole() {
    std::map<Frame, FrameItems> items;
    for (const ControlSpec& spec : ConsoleControls()) items[spec.frame].controls.push_back(&spec);

    const int inner = kConsoleWidthDlu - 2 * kMargin - kColumnGap;
    // The left column holds the widest frames: 64 parts in 100.
    const int columnWidth[2] = {inner * 64 / 100, inner - inner * 64 / 100};
    const int columnX[2] = {kMargin, kMargin + columnWidth[0] + kColumnGap};

    // Frames first with their own heights; the column holding the report list then gives it
    // the room left at the bottom of the window.
    std::map<Frame, Grid> grids;
    std::map<Frame, DialogRect> frameRects;
    int columnHeight[2] = {kMargin, kMargin};
    const FrameSpec* stretchFrame = nullptr;
    for (const FrameSpec& frame : ConsoleFrames()) {
        const FrameItems& frameItems = items[frame.frame];
        const int side = frame.boxed ? kBoxSide : 0;
        const int width = columnWidth[frame.column] - 2 * side;
        Grid grid;
        grid.colWidth = ColumnWidths(frame, frameItems, width);
        int x = 0;
        for (int w : grid.colWidth) {
            grid.colX.push_back(x);
            x += w + kCellGap;
        }
        int rows = 0;
        for (const ControlSpec* spec : frameItems.controls) {
            rows = std::max(rows, spec->cell.row + 1);
            if (Present(spec->labelCell)) rows = std::max(rows, spec->labelCell.row + 1);
        }
        grid.rowHeight.assign(static_cast<std::size_t>(rows), kTextHeight);
        for (const ControlSpec* spec : frameItems.controls) {
            auto& height = grid.rowHeight[static_cast<std::size_t>(spec->cell.row)];
            height = std::max(height, ControlHeight(*spec));
            if (spec->kind == ControlKind::ReportList) stretchFrame = &frame;
        }
        int y = 0;
        for (int h : grid.rowHeight) {
            grid.rowY.push_back(y);
            y += h + kRowGap;
        }
        const int height = y - kRowGap + (frame.boxed ? kBoxTop + kBoxBottom : 0);
        frameRects[frame.frame] = {columnX[frame.column], 0, columnWidth[frame.column], height};
        columnHeight[frame.column] += height + kFrameGap;
        grids[frame.frame] = std::move(grid);
    }

    ConsoleLayout layout;
    int nextY[2] = {kMargin, kMargin};
    for (const FrameSpec& frame : ConsoleFrames()) {
        DialogRect& rect = frameRects[frame.frame];
        Grid& grid = grids[frame.frame];
        if (&frame == stretchFrame) {
            const int room = kConsoleHeightDlu - kMargin - columnHeight[frame.column] + kFrameGap;
            if (room > 0) {
                // The list's row takes it all.
                for (const ControlSpec* spec : items[frame.frame].controls) {
                    if (spec->kind != ControlKind::ReportList) continue;
                    const auto row = static_cast<std::size_t>(spec->cell.row);
                    grid.rowHeight[row] += room;
                    for (std::size_t r = row + 1; r < grid.rowY.size(); ++r) grid.rowY[r] += room;
                }
                rect.height += room;
            }
        }
        rect.y = nextY[frame.column];
        nextY[frame.column] += rect.height + kFrameGap;
        layout.frames.push_back({&frame, rect});
    }

    for (const ControlSpec& spec : ConsoleControls()) {
        const FrameSpec* frame = nullptr;
        for (const PlacedFrame& placed : layout.frames) {
            if (placed.spec->frame == spec.frame) frame = placed.spec;
        }
        const DialogRect& box = frameRects[spec.frame];
        const Grid& grid = grids[spec.frame];
        const int left = box.x + (frame->boxed ? kBoxSide : 0);
        const int top = box.y + (frame->boxed ? kBoxTop : 0);
        auto cellRect = [&](const GridCell& cell, int height) {
            const auto row = static_cast<std::size_t>(cell.row);
            const int rowHeight = grid.rowHeight[row];
            const int h = height > 0 ? std::min(height, rowHeight) : rowHeight;
            return DialogRect{left + grid.colX[static_cast<std::size_t>(cell.col)],
                           top + grid.rowY[row] + (rowHeight - h) / 2, grid.Span(cell), h};
        };
        PlacedControl placed{&spec, cellRect(spec.cell, ControlHeight(spec)), {}};
        if (spec.kind == ControlKind::SunkenStatic) {
            placed.rect.width = std::min(placed.rect.width, kTextResponseWidthDlu);
        }
        if (!spec.label.empty() && Present(spec.labelCell)) {
            placed.labelRect = cellRect(spec.labelCell, kTextHeight);
        }
        layout.controls.push_back(placed);
    }
    return layout;
}

namespace {

const DialogClass kListViewClass{0, WC_LISTVIEWW};
constexpr DWORD kTab = WS_TABSTOP;
// A drop-down list's template height includes its open list.
constexpr int kDropDownHeight = 120;
DWORD ControlStyle(const ControlSpec& spec) {
    DWORD style = (spec.flags & kHidden) ? 0 : WS_VISIBLE;
    if (spec.flags & kDisabled) style |= WS_DISABLED;
    switch (spec.kind) {
        case ControlKind::PushButton:
            return style | kTab | BS_PUSHBUTTON |
                   (spec.text.find('\n') != std::string_view::npos ? BS_MULTILINE : 0);
        case ControlKind::CheckBox:
            return style | kTab | BS_AUTOCHECKBOX;
        case ControlKind::DropDownList:
            return style | kTab | CBS_DROPDOWNLIST | WS_VSCROLL;
        case ControlKind::Edit:
            return style | kTab | WS_BORDER | ES_AUTOHSCROLL;
        case ControlKind::DigitsEdit:
            return style | kTab | WS_BORDER | ES_NUMBER | ES_RIGHT;
        case ControlKind::MultiLineEdit:
            return style | kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
        case ControlKind::AmountEdit:
            return style | kTab | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL;
        case ControlKind::Static:
            return style | SS_LEFTNOWORDWRAP | SS_NOPREFIX;  // one line
        case ControlKind::SunkenStatic:
            return style | SS_LEFT | SS_NOPREFIX | SS_SUNKEN;
        case ControlKind::ReportList:
            return style | kTab | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
    }
    return style;
}

const DialogClass& ControlClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
            return kButtonClass;
        case ControlKind::DropDownList:
            return kComboBoxClass;
        case ControlKind::Static:
        case ControlKind::SunkenStatic:
            return kStaticClass;
        case ControlKind::ReportList:
            return kListViewClass;
        default:
            return kEditClass;
    }
}

}  // namespace

DialogTemplate ConsoleTemplate() {
    DialogTemplate t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                     {0, 0, kConsoleWidthDlu, kConsoleHeightDlu}, Widen(kConsoleCaption),
                     L"MS Sans Serif", 8);
    const ConsoleLayout layout = LayOutConsole();
    for (const PlacedFrame& frame : layout.frames) {
        if (!frame.spec->boxed) continue;
        t.Add(kButtonClass, IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, frame.rect,
              Widen(frame.spec->title));
    }
    for (const PlacedControl& placed : layout.controls) {
        const ControlSpec& spec = *placed.spec;
        if (!spec.label.empty()) {
            t.Add(kStaticClass, IDC_STATIC, WS_VISIBLE | SS_LEFTNOWORDWRAP, placed.labelRect,
                  Widen(spec.label));
        }
        DialogRect rect = placed.rect;
        if (spec.kind == ControlKind::DropDownList) rect.height = kDropDownHeight;
        const bool captioned = spec.kind == ControlKind::PushButton ||
                               spec.kind == ControlKind::CheckBox ||
                               spec.kind == ControlKind::Static;
        // An amount field is made showing its starting amount, which its logic then finds
        // in place.
        const std::wstring text = captioned ? Widen(spec.text)
                                  : spec.kind == ControlKind::AmountEdit
                                      ? Widen(CAmountEdit::ShownAmount(spec.startingAmount))
                                      : std::wstring();
        t.Add(ControlClass(spec.kind), spec.id, ControlStyle(spec), rect, text);
    }
    return t;
}
