#pragma once

// The Receipt window (template 131): caption "Receipt Info", OK at the top, the receipt in a
// read-only fixed-pitch edit 40 columns wide between two column rulers. It handles no command
// of its own; OK, Enter, Escape and the close box all close it.

#include <string>
#include <string_view>

class IWindowPort;

class CReceiptDlg {
public:
    // Runs the window modally over `owner` with m_receiptText in its edit; returns when the
    // operator has closed it. How it was closed is not looked at.
    void DoModal(IWindowPort& owner);

    std::string m_receiptText;
};

// The template, in dialog units of its own font ("Courier New" 10 pt on Windows; a
// metric-compatible fixed-pitch font here).
struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

inline constexpr std::string_view kReceiptCaption = "Receipt Info";
// "1" marks column 1, "A" to "D" columns 10, 20, 30 and 40.
inline constexpr std::string_view kReceiptRuler = "1........A.........B.........C.........D";
inline constexpr int kReceiptWidthDlu = 202;
inline constexpr int kReceiptHeightDlu = 352;
inline constexpr int kReceiptFontPoints = 10;
inline constexpr DialogRect kReceiptOkRect{82, 7, 30, 10};
inline constexpr DialogRect kReceiptTopRulerRect{16, 17, 163, 9};
inline constexpr DialogRect kReceiptEditRect{14, 27, 174, 309};
inline constexpr DialogRect kReceiptBottomRulerRect{16, 338, 163, 9};
