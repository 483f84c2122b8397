#include "Request.h"

#include <algorithm>

#include "sim/rules/Names.h"

namespace tillgate {

std::string Clip(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

long LeadingNumber(std::string_view text, long cap) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min(cap, value * 10 + (c - '0'));
    }
    return value;
}

bool Request::Parse(std::string_view text, std::string& problem) {
    m_text = text;
    const pugi::xml_parse_result result =
        m_doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        problem = std::string("Request is not well-formed XML: ") + result.description();
        return false;
    }
    const pugi::xml_node root = m_doc.document_element();
    if (std::string_view(root.name()) != "TStream") {
        problem = "Request is not a TStream document";
        return false;
    }
    m_section = root.first_child();
    while (m_section && m_section.type() != pugi::node_element) {
        m_section = m_section.next_sibling();
    }
    return true;
}

std::optional<std::string> Request::Get(std::string_view name) const {
    const pugi::xml_node node = m_doc.find_node([name](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && name == n.name();
    });
    if (!node) return std::nullopt;
    return std::string(node.child_value());
}

std::string Request::Value(std::string_view name) const { return Get(name).value_or(""); }

bool Request::Is(std::string_view name, std::string_view value) const {
    const auto got = Get(name);
    return got && *got == value;
}

std::string Request::Section() const { return m_section ? m_section.name() : ""; }

std::string CommandName(const Request& request) {
    const std::string section = request.Section();
    if (section == "Transaction") {
        if (const auto directive = request.Get("Directive")) return *directive;
    }
    if (section == "Transaction" || section == "Admin") return request.Value("TranCode");
    return {};
}

std::vector<std::string> Request::UnknownElements() const {
    struct Walker : pugi::xml_tree_walker {
        std::vector<std::string> names;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element) return true;
            if (IsKnownElement(node.name())) return true;
            const std::string name = Clip(node.name());
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
            return names.size() < 16;
        }
    } walker;
    const_cast<pugi::xml_document&>(m_doc).traverse(walker);
    return walker.names;
}

}  // namespace tillgate
