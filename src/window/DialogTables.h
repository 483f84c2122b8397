#pragma once

// The console's secondary windows, one table each, as the main window has its control table:
// caption, size in dialog units, font and frame, and every control as an {id, kind, text,
// rectangle} row in tab order. The Qt view and the Win32 view (an in-memory dialog template)
// build each window from its table, so a caption, a text or a place is written once.

#include <span>
#include <string_view>

// A rectangle of a template, in dialog units: a quarter of the font's average character
// width across, an eighth of its height down.
struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

enum class DialogKind {
    DefaultButton,  // the push button Enter presses (OK)
    Button,
    CheckBox,
    Label,         // a fixed text; "&" marks the mnemonic of the control after it
    Text,          // a text the logic writes, shown as it is
    Edit,          // single-line, auto-scrolling
    WrappingEdit,  // multi-line, word-wrapped, vertical scroll bar; Enter is OK
    TimeoutEdit,   // digits only, right-aligned, with the up-down of the next row
    UpDown,        // the arrows of the edit before it, at its right edge
    ReceiptText,   // read-only, fixed-pitch, never wrapped: scrolls sideways; vertical scroll bar
    XmlPane,       // read-only, never wrapped, both scroll bars; coloured by its view
    ReportList,    // rows and columns, one row selected at a time
    Icon,          // the program's icon
};

enum class DialogFont {
    Dialog,  // "MS Sans Serif" 8 pt, or the desktop's font
    Fixed,   // "Courier New" 10 pt, or a fixed-pitch font of its metrics
};

enum class DialogFrame {
    Modal,      // caption, system menu, modal frame
    Bare,       // no caption, a thin border (Please Wait)
    Resizable,  // caption, system menu, minimise and maximise, a sizing border
};

// How a control follows its window when the window is larger than its template: the share, in
// percent, of the extra width its left edge moves by and its width grows by, and so for the
// extra height. All zero: it stays where it is.
struct DialogGrowth {
    int x = 0;
    int width = 0;
    int y = 0;
    int height = 0;
};

struct DialogControl {
    int id;  // IDC_STATIC for a label
    DialogKind kind;
    std::string_view text;
    DialogRect rect;
    std::string_view name;  // names the Qt widget ("ok": okPushButton); "" for control<ID>...
    unsigned flags = 0;     // kDisabled, kHidden (window/ControlTable.h)
    DialogGrowth growth{};
};

struct DialogSpec {
    int id;
    std::string_view caption;
    int widthDlu;
    int heightDlu;
    DialogFont font;
    DialogFrame frame;
    std::span<const DialogControl> controls;

    // The row of `controlId`, or nullptr.
    const DialogControl* Find(int controlId) const;
};

// The About box (template 100), the Please Wait window (107), the Receipt window (131), the
// Answer Setup (145) and Accept Terms (146) prompts, and the Exchange History window.
const DialogSpec& AboutBoxTable();
const DialogSpec& PleaseWaitTable();
const DialogSpec& ReceiptTable();
const DialogSpec& AnswerSetupTable();
const DialogSpec& AcceptTermsTable();
const DialogSpec& HistoryTable();
// By template id; nullptr for another.
const DialogSpec* FindDialogTable(int templateId);

// `rect` (in any unit) moved and grown by its share of `extraWidth` and `extraHeight` (in the
// same unit); nothing moves for extras of 0 or less.
DialogRect Grown(const DialogRect& rect, const DialogGrowth& growth, int extraWidth,
                 int extraHeight);

// Texts of the tables that others read too.
constexpr std::string_view kAboutCaption = "About EMVTillbridgeClient";
constexpr std::string_view kAboutVersionLine = "EMVTillbridgeClient Version 1.10";
constexpr std::string_view kAboutSecondLine = "Test console for EMV card payments";
constexpr std::string_view kReceiptCaption = "Receipt Info";
// "1" marks column 1, "A" to "D" columns 10, 20, 30 and 40.
constexpr std::string_view kReceiptRuler = "1........A.........B.........C.........D";
constexpr int kReceiptFontPoints = 10;
