#pragma once

// The main window's template: every control with its kind, caption or label, frame, initial
// state and place in its frame's grid. The Qt view builds its widgets from this table and the
// in-memory test window its controls, so both windows always hold the same controls; the
// console binds an amount logic to each amount field and starts it at the row's amount.

#include <span>
#include <string_view>

enum class ControlKind {
    PushButton,
    CheckBox,
    DropDownList,
    Edit,           // single-line, left-aligned, auto-scrolling
    DigitsEdit,     // single-line, digits only, right-aligned
    MultiLineEdit,
    AmountEdit,     // right-aligned; the amount logic decides what it shows
    Static,         // a text the logic writes
    SunkenStatic,   // bordered text of fixed size
    ReportList,     // rows and columns
};

enum class Frame {
    Top,
    LineItem,
    CardData,
    Authorisation,
    StoreAndForward,
    UpperRight,
    Directive,
    Cancel,
    Progress,
    End,
    Admin,
    Outside,
};

// A cell of a frame's grid; a column span of 0 means "no such cell".
struct GridCell {
    int row = 0;
    int col = 0;
    int colSpan = 0;
};

enum ControlFlags : unsigned {
    kVisibleEnabled = 0,
    kDisabled = 1u << 0,
    kHidden = 1u << 1,
};

struct ControlSpec {
    int id;
    ControlKind kind;
    std::string_view text;   // caption of a button or check box, initial text of a static
    std::string_view label;  // text of the label naming a field; empty for none
    Frame frame;
    GridCell cell;
    GridCell labelCell;
    unsigned flags;
    std::string_view accessibleName;  // for a field without a label of its own
    long startingAmount = 0;          // an amount field's amount in cents when the window opens
};

struct FrameSpec {
    Frame frame;
    std::string_view title;  // empty for an untitled frame
    bool boxed;              // drawn as a frame
    int column;              // 0 = left column of the window, 1 = right column
    bool labelledFields;     // label and field pairs: the field columns (odd) take the room
};

// Window caption and size of template 102, in dialog units.
constexpr std::string_view kConsoleCaption = "EMV Tillbridge Client";
constexpr int kConsoleWidthDlu = 606;
constexpr int kConsoleHeightDlu = 700;
constexpr int kTextResponseWidthDlu = 130;
constexpr int kTextResponseHeightDlu = 40;

std::span<const ControlSpec> ConsoleControls();
std::span<const FrameSpec> ConsoleFrames();
const ControlSpec* FindControl(int id);

// Items of the two drop-down lists, in template order.
std::span<const std::string_view> TicketTypeItems();
std::span<const std::string_view> PaymentTypeItems();
std::span<const std::string_view> ComboItems(int id);

// The items the main window adds to its window menu (string 101, then the history's), and the
// caption of its message boxes.
constexpr std::string_view kAboutMenuItem = "&About EMVTillbridgeClient...";
constexpr std::string_view kHistoryMenuItem = "Exchange &History...";
constexpr std::string_view kMessageBoxCaption = "EMVTillbridgeClient";
