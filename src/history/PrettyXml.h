#pragma once

// A request or reply as a reader wants to see it: one element per line, indented by depth,
// each line cut into parts (element names, attribute names and values, text, comments,
// declarations) that a view colours. A text that is not well-formed is shown as it came, line
// by line, under a note; a very large one is shown up to a limit, with a note of what is left.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class XmlPart : std::uint8_t {
    Markup,  // < > </ /> = and the CDATA brackets
    ElementName,
    AttributeName,
    AttributeValue,  // with its quotes
    Text,            // character data, CDATA content, and every line of a text not well-formed
    Comment,
    Declaration,  // <?xml ...?>, other processing instructions, <!DOCTYPE ...>
    Note,         // the printer's own remark: not well-formed, or cut
};

struct XmlSpan {
    std::uint32_t begin;
    std::uint32_t length;
    XmlPart part;
};

// One line without its line end; the spans cover it from left to right, indentation excepted.
struct PrettyLine {
    std::string text;
    std::vector<XmlSpan> spans;
};

struct PrettyText {
    std::vector<PrettyLine> lines;
    bool wellFormed = false;
    // Bytes of the input that the lines show; less than its size when it was cut.
    std::size_t shownBytes = 0;
};

// Input bytes shown at most, and lines made at most: beyond either the text is cut with a note.
inline constexpr std::size_t kPrettyByteLimit = 256 * 1024;
inline constexpr std::size_t kPrettyLineLimit = 20000;

// Never throws: an allocation failure gives a text of one note line.
PrettyText PrettyPrintXml(std::string_view xml, std::size_t byteLimit = kPrettyByteLimit,
                          std::size_t lineLimit = kPrettyLineLimit) noexcept;

// The lines' texts, for a diff or a copy.
std::vector<std::string_view> LineTexts(const PrettyText& text);
