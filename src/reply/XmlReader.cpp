#include "reply/XmlReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <new>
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

// Appends all character data inside `element`, in document order, to `text`.
void AppendTextContent(pugi::xml_node element, std::string& text) {
    const pugi::xml_node first = element.first_child();
    if (!first) return;
    if (!first.next_sibling() && !first.first_child()) {  // text alone, the usual element
        text += first.value();
        return;
    }
    for (pugi::xml_node node = first; node; node = NextInDocumentOrder(node, element)) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            text += node.value();
        }
    }
}

}  // namespace

// The first element of each name, in an open-addressing table: one pass over the document
// with no allocation per element, then each lookup is a hash and a compare or two.
struct CXmlReader::NameIndex final : pugi::xml_tree_walker {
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
    // Visits the nodes in document order; pugixml walks the tree with a loop, not a recursion.
    bool for_each(pugi::xml_node& node) override {
        if (node.type() != pugi::node_element) return true;
        const std::string_view name = node.name();
        Slot& slot = SlotFor(name);
        if (slot.used) return true;  // an earlier element has this name
        slot = Slot{name, node, true};
        if (++count * 2 > slots.size()) Grow();
        return true;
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
        const pugi::xml_parse_result result = m_document->load_buffer(
            xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
        if (result) return true;
        m_document->reset();  // a failed parse leaves an empty document, not a partial one
        if (result.status == pugi::status_out_of_memory ||
            result.status == pugi::status_internal_error) {
            m_errorText = result.description();
            return false;
        }
        const auto offset = static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(result.offset, 0, static_cast<std::ptrdiff_t>(xml.size())));
        const auto line = std::count(xml.begin(), xml.begin() + offset, '\n') + 1;
        m_errorText = Format(kXmlParseFailedFormat, static_cast<int>(line), result.description());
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
            m_document->traverse(*index);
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
