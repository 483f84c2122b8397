/*
 * Builds XML in one output string beside a stack of the elements still open. A start tag stays
 * without its ">" until text, a child or the end arrives, so attributes must come straight after
 * the start and an empty element can close as "/>". Texts and attribute values go through one
 * escaping loop, which relies on the UTF-8 check below. Copying a parsed element replays it
 * through the same start, attribute, text and end calls.
 */
#include "xml/Writer.h"

#include "platform/TextEncoding.h"
#include "xml/Document.h"

namespace xml {

std::size_t CarriedLength(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
        const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
        return control ? 0 : 1;
    }
    // Bytes 80 to BF only continue a character, C0 and C1 could only begin overlong forms, and F5
    // upward would pass U+10FFFF, so none of them starts one.
    const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                               : c >= 0xE0 && c <= 0xEF ? 3
                               : c >= 0xF0 && c <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 0;
    }
    const auto next = static_cast<unsigned char>(text[1]);
    if (length == 3) {
        // E0 80 to E0 9F would be overlong, and ED A0 onward are the surrogates: ED A0 80 would be
        // U+D800.
        if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next >= 0xA0)) return 0;
        // U+FFFE and U+FFFF are no characters at all.
        if (c == 0xEF && next == 0xBF && static_cast<unsigned char>(text[2]) >= 0xBE) return 0;
    } else if (length == 4) {
        // F0 below 90 is overlong, and F4 90 would already be U+110000, past the last code point.
        if ((c == 0xF0 && next < 0x90) || (c == 0xF4 && next >= 0x90)) return 0;
    }
    return length;
}

bool CarriesWhole(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = CarriedLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

void Writer::Declaration() { m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void Writer::CloseTag() {
    if (!m_open.empty() && m_open.back().tagOpen) {
        m_out += '>';
        m_open.back().tagOpen = false;
    }
}

void Writer::NewLine(std::size_t depth) {
    if (m_indent.empty()) return;
    if (!m_out.empty() && m_out.back() != '\n') m_out += '\n';
    for (std::size_t i = 0; i < depth; ++i) m_out += m_indent;
}

void Writer::Start(std::string_view name) {
    CloseTag();
    // Runs before the push, so the size counts the ancestors: 0 for the outermost element, 1 for
    // its child.
    if (m_open.empty() || !m_open.back().text) NewLine(m_open.size());
    if (!m_open.empty()) m_open.back().children = true;
    const std::string_view written = platform::ProcessTextToUtf8(name, m_utf8);
    m_out += '<';
    m_out += written;
    // The end tag needs its own copy of the name, since m_utf8 is reused by the next conversion.
    m_open.push_back({std::string(written)});
}

void Writer::Attribute(std::string_view name, std::string_view value) {
    m_out += ' ';
    m_out += platform::ProcessTextToUtf8(name, m_utf8);
    m_out += "=\"";
    Escaped(value, true);
    m_out += '"';
}

void Writer::Text(std::string_view text) {
    // Returning before CloseTag lets an element given only empty text still end as "/>".
    if (text.empty()) return;
    CloseTag();
    Escaped(text, false);
    if (!m_open.empty()) m_open.back().text = true;
}

void Writer::End() {
    Open& open = m_open.back();
    if (open.tagOpen) {
        m_out += "/>";
    } else {
        // The element is still on the stack, so size minus one lines its end tag up with its start
        // tag.
        if (open.children && !open.text) NewLine(m_open.size() - 1);
        m_out += "</";
        m_out += open.name;
        m_out += '>';
    }
    m_open.pop_back();
    if (m_open.empty() && !m_indent.empty()) m_out += '\n';
}

void Writer::Copy(const Document& document, std::size_t element) {
    // In document order with the open elements on a stack of our own: any depth, no recursion.
    std::vector<std::size_t> open;
    // Text after the last child must go out while the element is still open, hence before End.
    const auto close = [&] {
        Text(document.TextAtEnd(open.back()));
        End();
        open.pop_back();
    };
    for (std::size_t i = element; i < document.End(element); ++i) {
        while (!open.empty() && i >= document.End(open.back())) close();
        // Text before the copied element itself belongs to its parent, outside the copy.
        if (i != element) Text(document.TextBefore(i));
        Start(document.Name(i));
        for (std::size_t k = 0; k < document.AttributeCount(i); ++k) {
            const auto [name, value] = document.AttributeAt(i, k);
            Attribute(name, value);
        }
        open.push_back(i);
    }
    while (!open.empty()) close();
}

std::string Writer::Take() { return std::move(m_out); }

void Writer::Escaped(std::string_view text, bool attribute) {
    text = platform::ProcessTextToUtf8(text, m_utf8);
    while (!text.empty()) {
        const std::size_t length = CarriedLength(text);
        if (length == 0) {
            // One replacement is written per rejected byte, not per bad sequence: C0 80 gives two.
            m_out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        switch (text[0]) {
            case '&':
                m_out += "&amp;";
                break;
            case '<':
                m_out += "&lt;";
                break;
            // Escaping this everywhere keeps "]]>" out of character data, where XML forbids it.
            case '>':
                m_out += "&gt;";
                break;
            // A reader turns a carriage return into a line feed, and blanks in an attribute
            // into spaces, unless they are written as references.
            case '\r':
                m_out += "&#13;";
                break;
            case '"':
                m_out += attribute ? "&quot;" : "\"";
                break;
            case '\n':
                m_out += attribute ? "&#10;" : "\n";
                break;
            case '\t':
                m_out += attribute ? "&#9;" : "\t";
                break;
            default:
                m_out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
}

}  // namespace xml
