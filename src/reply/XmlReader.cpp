#include "reply/XmlReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace {

std::string Format(const char* format, int number, const char* text) {
    const int size = std::snprintf(nullptr, 0, format, number, text);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, number, text);
    return out;
}

std::string Format(const char* format, const std::string& text) {
    const int size = std::snprintf(nullptr, 0, format, text.c_str());
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, text.c_str());
    return out;
}

// The node after `node` in document order within `root`'s subtree, or null. A loop, not a
// recursion: replies may nest as deep as they like.
pugi::xml_node NextInDocumentOrder(pugi::xml_node node, pugi::xml_node root) {
    if (pugi::xml_node child = node.first_child()) return child;
    while (node != root) {
        if (pugi::xml_node sibling = node.next_sibling()) return sibling;
        node = node.parent();
    }
    return {};
}

// Calls `visit` for each element of the document in document order. pugixml's traverse walks
// with a loop, not a recursion, and far faster than a walk through the node calls.
template <class Visit>
void ForEachElementIn(pugi::xml_document& document, Visit&& visit) {
    struct Walker final : pugi::xml_tree_walker {
        explicit Walker(Visit& v) : visit(v) {}
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element) visit(node);
            return true;
        }
        Visit& visit;
    } walker(visit);
    document.traverse(walker);
}

// Appends all character data inside `element`, in document order, to `text`. An element's own
// value is the text it begins with (the parse keeps it there rather than in a child).
void AppendTextContent(pugi::xml_node element, std::string& text) {
    text += element.value();
    for (pugi::xml_node node = element.first_child(); node;
         node = NextInDocumentOrder(node, element)) {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_element || type == pugi::node_pcdata || type == pugi::node_cdata) {
            text += node.value();
        }
    }
}

// Parsed as a fragment, so that text outside the document element is kept for the check of
// one document; the declaration and DOCTYPE are kept for the same check. No DTD is read. The
// text an element begins with is its value rather than a child, so a reply of text-only
// elements has half the nodes to parse and to walk.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_fragment |
                                   pugi::parse_declaration | pugi::parse_doctype |
                                   pugi::parse_embed_pcdata;

// Why a text that parsed is not one document, and where.
struct NotOneDocument {
    std::size_t offset;
    const char* reason;
};

// Offset of `node` in the text; the first non-blank character for text.
std::size_t OffsetOf(pugi::xml_node node, const std::string& xml) {
    const std::ptrdiff_t at = node.offset_debug();
    std::size_t offset = at < 0 ? 0 : std::min(static_cast<std::size_t>(at), xml.size());
    if (node.type() == pugi::node_pcdata) {
        offset = std::min(xml.find_first_not_of(" \t\r\n", offset), xml.size());
    }
    return offset;
}

// A document is one element, with comments, processing instructions and white space around it,
// an XML declaration first and a DOCTYPE before the element. The parse of a fragment has
// checked each node; this checks what stands at the top level.
std::optional<NotOneDocument> CheckOneDocument(const pugi::xml_document& document,
                                               const std::string& xml) {
    if (!document.document_element()) {  // reported as the parse of a whole document does
        pugi::xml_parse_result none;
        none.status = pugi::status_no_document_element;
        return NotOneDocument{xml.size(), none.description()};
    }
    bool element = false;
    bool doctype = false;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
            case pugi::node_element:
                if (element) return NotOneDocument{OffsetOf(node, xml), kXmlSecondElement};
                element = true;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                return NotOneDocument{OffsetOf(node, xml), kXmlTextOutside};
            case pugi::node_declaration:
                if (node != document.first_child()) {
                    return NotOneDocument{OffsetOf(node, xml), kXmlDeclarationNotFirst};
                }
                break;
            case pugi::node_doctype:
                if (element || doctype) {
                    return NotOneDocument{OffsetOf(node, xml),
                                          element ? kXmlDoctypeAfterElement : kXmlSecondDoctype};
                }
                doctype = true;
                break;
            default:  // comments and processing instructions
                break;
        }
    }
    // The parse ends at a NUL byte; whatever follows the element from there is not read.
    if (const std::size_t nul = xml.find('\0'); nul != std::string::npos) {
        return NotOneDocument{nul, kXmlTextOutside};
    }
    return std::nullopt;
}

// The line of `offset` in the text, counted from 1.
int LineAt(const std::string& xml, std::size_t offset) {
    return static_cast<int>(std::count(xml.begin(), xml.begin() + offset, '\n') + 1);
}

}  // namespace

// The first element of each name, in an open-addressing table: one pass over the document
// with no allocation per element, then each lookup is a hash and a compare or two.
struct CXmlReader::NameIndex {
    struct Slot {
        std::string_view name;
        pugi::xml_node element;
        bool used = false;
    };
    // Sized for one element per 32 bytes of text, a reply's usual density, so that a reply of
    // a few kilobytes never grows it; a large text starts at 1024 slots and grows as needed.
    explicit NameIndex(std::size_t textBytes)
        : slots(std::bit_ceil(std::min<std::size_t>(textBytes / 16 + 16, 1024))) {}

    std::vector<Slot> slots;
    std::size_t count = 0;

    static std::size_t Hash(std::string_view name) {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
    Slot& SlotFor(std::string_view name) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = Hash(name) & mask;
        while (slots[i].used && slots[i].name != name) i = (i + 1) & mask;
        return slots[i];
    }
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& slot : old) {
            if (slot.used) SlotFor(slot.name) = slot;
        }
    }
    // Elements come in document order: the first of each name is kept.
    void Add(pugi::xml_node element) {
        const std::string_view name = element.name();
        Slot& slot = SlotFor(name);
        if (slot.used) return;
        slot = Slot{name, element, true};
        if (++count * 2 > slots.size()) Grow();
    }
    const pugi::xml_node* Find(std::string_view name) {
        const Slot& slot = SlotFor(name);
        return slot.used ? &slot.element : nullptr;
    }
};

CXmlReader::CXmlReader() = default;
CXmlReader::~CXmlReader() = default;

void CXmlReader::Unload() {
    m_index.reset();
    m_document.reset();
    m_loaded = false;
}

bool CXmlReader::Load(const std::string& xml) {
    Unload();
    m_document.reset(new (std::nothrow) pugi::xml_document);
    if (!m_document) {
        m_errorText = kXmlCreateFailed;
        return false;
    }
    m_loaded = true;
    m_textBytes = xml.size();
    try {
        // The bytes are taken as the locale's encoding (UTF-8) whatever a declaration says, and
        // only the predefined and numeric entities are decoded: no DTD is read, nothing fetched.
        // A text that parses but is not one document fails as a text that does not parse.
        const pugi::xml_parse_result result =
            m_document->load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_utf8);
        if (result) {
            const std::optional<NotOneDocument> notOne = CheckOneDocument(*m_document, xml);
            if (!notOne) return true;
            m_document->reset();
            m_errorText =
                Format(kXmlParseFailedFormat, LineAt(xml, notOne->offset), notOne->reason);
            return false;
        }
        m_document->reset();  // a failed parse leaves an empty document, not a partial one
        if (result.status == pugi::status_out_of_memory ||
            result.status == pugi::status_internal_error) {
            m_errorText = result.description();
            return false;
        }
        const auto offset = static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(result.offset, 0, static_cast<std::ptrdiff_t>(xml.size())));
        m_errorText = Format(kXmlParseFailedFormat, LineAt(xml, offset), result.description());
    } catch (...) {
        m_document->reset();
        m_errorText = kXmlParseException;
    }
    return false;
}

bool CXmlReader::GetValue(std::string name, std::string& value) {
    if (!m_loaded) {
        m_errorText = kXmlNotLoaded;
        return false;
    }
    value.clear();
    try {
        if (!m_index) {
            // One pass over the document serves every later lookup, so reading N numbered
            // lines costs N lookups, not N passes.
            auto index = std::make_unique<NameIndex>(m_textBytes);
            ForEachElementIn(*m_document,
                             [&index](pugi::xml_node element) { index->Add(element); });
            m_index = std::move(index);
        }
        const pugi::xml_node* found = m_index->Find(name);
        if (found == nullptr) {
            m_errorText = Format(kXmlNotFoundFormat, name);
            return false;
        }
        AppendTextContent(*found, value);  // into the caller's string, reusing its room
        return true;
    } catch (...) {
        value.clear();
        m_errorText = kXmlLookupException;
        return false;
    }
}

bool CXmlReader::WalkElements(ElementVisit visit, void* context) {
    if (!m_loaded) {
        m_errorText = kXmlNotLoaded;
        return false;
    }
    ForEachElementIn(*m_document, [visit, context](pugi::xml_node element) {
        visit(context, element.name(), CXmlElement(element.internal_object()));
    });
    return true;
}

void CXmlElement::AppendText(std::string& text) const {
    AppendTextContent(pugi::xml_node(m_node), text);
}
