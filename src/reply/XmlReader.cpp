#include "reply/XmlReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>
#include <unordered_map>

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

// All character data inside `element`, in document order.
std::string TextContent(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node node = element.first_child(); node;
         node = NextInDocumentOrder(node, element)) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            text += node.value();
        }
    }
    return text;
}

}  // namespace

struct CXmlReader::NameIndex {
    std::unordered_map<std::string_view, pugi::xml_node> first;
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
            auto index = std::make_unique<NameIndex>();
            const pugi::xml_node root = *m_document;
            for (pugi::xml_node node = root.first_child(); node;
                 node = NextInDocumentOrder(node, root)) {
                if (node.type() == pugi::node_element) index->first.try_emplace(node.name(), node);
            }
            m_index = std::move(index);
        }
        const auto found = m_index->first.find(name);
        if (found == m_index->first.end()) {
            m_errorText = Format(kXmlNotFoundFormat, name);
            return false;
        }
        value = TextContent(found->second);
        return true;
    } catch (...) {
        value.clear();
        m_errorText = kXmlLookupException;
        return false;
    }
}
