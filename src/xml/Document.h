#pragma once

// What well-formed XML is, for every reader of ours (replies, requests, reports): one XML
// processor (expat) set up once. A text is the process's 8-bit text (platform/TextEncoding.h:
// UTF-8 on Linux, the ANSI code page on Windows) whatever its declaration says, and names and
// texts come back in it; it is one document only when it is well-formed XML 1.0; entities
// declared in the document's own DTD are expanded, within the processor's bound on how far they
// may multiply the text; no external entity or external DTD is ever fetched or read.
//
// A document read is its elements in document order (a parent before its children), each with
// its name, its attributes and its text, kept as spans of a few buffers: no tree of nodes, and
// nothing walks it by recursion, so nesting of any depth costs no stack.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xml {

// Why a text is not a document, and where it stopped being one.
struct Problem {
    enum class Kind {
        NotWellFormed,  // the text's fault
        NoParser,       // the processor could not be created
        NoMemory,       // it ran out of memory on the way
    };
    Kind kind = Kind::NotWellFormed;
    int line = 0;            // from 1
    int column = 0;          // from 1, in characters
    std::size_t offset = 0;  // in bytes from the start of the text as given
    std::string reason;      // the processor's own words
};

// A run of character data between two pieces of markup that is written as white space alone
// (the layout between elements) is dropped, unless it is kept on purpose.
enum class Blanks { Drop, Keep };

// What the bytes read are: a text of the process (a reply, a request) or what a Writer wrote,
// UTF-8 whatever the process's code page (a report read back). Names and texts come back in the
// process's text either way.
enum class Input { ProcessText, Utf8 };

// True when `text` is one well-formed document, as Document::Parse would find it, without
// keeping anything of it; false with `problem` filled when given. Never throws.
bool CheckWellFormed(std::string_view text, Problem* problem = nullptr);

class Document {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Reads `text` whole. False when it is not one well-formed document, with `problem` filled
    // when given; the document is then empty. Never throws.
    bool Parse(std::string_view text, Problem* problem = nullptr, Blanks blanks = Blanks::Drop,
               Input input = Input::ProcessText);

    // Elements are numbered 0 .. Size()-1 in document order; 0 is the document element.
    std::size_t Size() const { return m_elements.size(); }
    std::string_view Name(std::size_t element) const;
    // All character data inside the element, its descendants' included, in document order.
    std::string_view Text(std::size_t element) const;
    // The parent's own character data just before the element (since the previous sibling or
    // the parent's start tag), and the element's own after its last child (all of its text
    // when it has none): with them a copy keeps mixed content as it stands.
    std::string_view TextBefore(std::size_t element) const;
    std::string_view TextAtEnd(std::size_t element) const;
    // One past the element's last descendant: its first child is element + 1 when that is
    // below End(element), and each next sibling of a child is End(child).
    std::size_t End(std::size_t element) const { return m_elements[element].end; }

    std::size_t AttributeCount(std::size_t element) const;
    std::pair<std::string_view, std::string_view> AttributeAt(std::size_t element,
                                                              std::size_t k) const;
    std::optional<std::string_view> Attribute(std::size_t element, std::string_view name) const;

    // The first element of that name in document order (names compare exactly), or npos.
    std::size_t Find(std::string_view name) const;

private:
    struct Element {
        std::size_t name, nameLength;  // in m_names
        std::size_t textBegin, textEnd;
        std::size_t leadBegin, tailBegin;  // where TextBefore and TextAtEnd begin
        std::size_t end;
        std::size_t attributes, attributeCount;  // in m_attributes
    };
    struct Span {
        std::size_t at, length;  // in m_names
    };
    friend struct Builder;

    std::string_view Names(Span span) const { return {m_names.data() + span.at, span.length}; }

    std::vector<Element> m_elements;
    std::vector<Span> m_attributes;  // name and value spans, two per attribute
    std::string m_names;
    std::string m_text;
    // The first element of each name, made by the first Find. Its keys point into m_names, so
    // a copied or moved document starts without it.
    struct FirstOfName {
        FirstOfName() = default;
        FirstOfName(const FirstOfName&) {}
        FirstOfName& operator=(const FirstOfName&) {
            map.clear();
            return *this;
        }
        std::unordered_map<std::string_view, std::size_t> map;
    };
    mutable FirstOfName m_firstOfName;
};

}  // namespace xml
