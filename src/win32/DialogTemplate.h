#pragma once

// An extended dialog template (DLGTEMPLATEEX and its items) built in memory, for
// CreateDialogIndirectParam and DialogBoxIndirectParam. Positions and sizes are in dialog units;
// Windows converts them with the template's font when it creates the window.

#include <string>
#include <string_view>
#include <vector>

#include "win32/Win32Api.h"
#include "window/DialogTables.h"

// A control's window class: one of the predefined ordinals or a registered class name.
struct DialogClass {
    WORD ordinal = 0;   // 0x80 button, 0x81 edit, 0x82 static, 0x85 combo box
    std::wstring name;  // used when ordinal is 0
};
inline const DialogClass kButtonClass{0x0080, {}};
inline const DialogClass kEditClass{0x0081, {}};
inline const DialogClass kStaticClass{0x0082, {}};
inline const DialogClass kComboBoxClass{0x0085, {}};

class DialogTemplate {
public:
    // The dialog's own style gets DS_SETFONT: every template names its font.
    DialogTemplate(DWORD style, DialogRect rect, std::wstring_view caption, std::wstring_view font,
                   WORD points);

    void Add(const DialogClass& cls, int id, DWORD style, DialogRect rect, std::wstring_view text = {},
             DWORD exStyle = 0);

    // The template's bytes, valid until the next Add.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void Word(WORD value) { m_words.push_back(value); }
    void Dword(DWORD value);
    void Text(std::wstring_view text);
    void AlignToDword();

    std::vector<WORD> m_words;
    std::size_t m_countAt = 0;
    int m_count = 0;
};

// The template of one of the console's secondary windows, from its table: the frame's style,
// the table's font ("MS Sans Serif" 8 pt or "Courier New" 10 pt), each row's window class and
// style by its kind. A report list is a list-view control and an XML pane an owner-drawn list
// box (win32/XmlPane.h draws it).
DialogTemplate TemplateOf(const DialogSpec& spec);

// Text of the view in UTF-16, from and to the bytes the core carries (the ANSI code page).
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
// A window's text in the core's bytes.
std::string WindowText(HWND window);
void SetWindowTextBytes(HWND window, std::string_view text);
// Lines ended by "\n" alone end with "\r\n" in an edit, as the other views give them back.
std::string WithCrLf(std::string_view text);
