#pragma once

// Writes XML 1.0 that every conforming reader takes whole: texts and attribute values escaped,
// line ends kept through the readers' end-of-line handling, and every character a document
// cannot carry written as U+FFFD, the visible replacement the HTML report shows too. Names and
// texts are given in the process's 8-bit text and written in UTF-8 (platform/TextEncoding.h),
// so a file is UTF-8 whatever the process's code page.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

class Document;

// The length of the character at the start of `text` when a document of ours carries it as it
// stands: valid UTF-8 (no overlong form, no surrogate), not a control character other than tab,
// line feed and carriage return (DEL counts as one), not U+FFFE or U+FFFF. 0 when the first byte
// starts no such character; `text` is not empty.
std::size_t CarriedLength(std::string_view text);

// True when every character of `text` is carried as it stands.
bool CarriesWhole(std::string_view text);

class Writer {
public:
    // With an indent, each element starts a line of its own, indented by depth, unless its
    // parent holds text (where added blanks would change the text).
    explicit Writer(std::string indent = {}) : m_indent(std::move(indent)) {}

    void Declaration();  // <?xml version="1.0" encoding="UTF-8"?>
    // Element and attribute names are the caller's own and written as given.
    void Start(std::string_view name);
    void Attribute(std::string_view name, std::string_view value);
    void Text(std::string_view text);
    void End();
    // The element of a document read, with its attributes and everything inside it, the
    // character data as it was read.
    void Copy(const Document& document, std::size_t element);
    // The text written so far; every element started must have ended.
    std::string Take();

private:
    struct Open {
        std::string name;
        bool tagOpen = true;  // "<name ..." without its ">" yet
        bool children = false;
        bool text = false;
    };
    void CloseTag();
    void NewLine(std::size_t depth);
    void Escaped(std::string_view text, bool attribute);

    std::string m_indent;
    std::string m_out;
    std::string m_utf8;  // a name or text converted to UTF-8, while it is written
    std::vector<Open> m_open;
};

}  // namespace xml
