/*
 * Parses a request's XML once and answers questions about it by element name. Parse has to succeed
 * before the lookups mean anything: it keeps the text, checks that the root is TStream and
 * remembers the root's first child, which Section names. CommandName builds on Section, Get and
 * Value to pick the name a request goes by.
 */
#include "Request.h"

#include <algorithm>

#include "sim/rules/Names.h"

namespace tillgate {

std::string Clip(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

// The cap is applied at each digit, so a long run of digits settles there instead of growing: with
// a cap of 3600, "36001s" goes 3, 36, 360, 3600, 3600 and stops at the s. A leading blank or sign
// gives 0.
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
    m_section = xml::Document::npos;
    xml::Problem why;
    if (!m_doc.Parse(text, &why)) {
        problem = "Request is not well-formed XML: " + why.reason + " (line " +
                  std::to_string(why.line) + ")";
        return false;
    }
    if (m_doc.Name(0) != "TStream") {
        problem = "Request is not a TStream document";
        return false;
    }
    // The root's first child, when it has one, comes right after it in document order.
    if (m_doc.End(0) > 1) m_section = 1;
    return true;
}

std::optional<std::string> Request::Get(std::string_view name) const {
    const std::size_t found = m_doc.Find(name);
    if (found == xml::Document::npos) return std::nullopt;
    return std::string(m_doc.Text(found));
}

std::string Request::Value(std::string_view name) const { return Get(name).value_or(""); }

bool Request::Is(std::string_view name, std::string_view value) const {
    const auto got = Get(name);
    return got && *got == value;
}

std::string Request::Section() const {
    return m_section == xml::Document::npos ? "" : std::string(m_doc.Name(m_section));
}

std::string CommandName(const Request& request) {
    const std::string section = request.Section();
    if (section == "Transaction") {
        if (const auto directive = request.Get("Directive")) return *directive;
    }
    if (section == "Transaction" || section == "Admin") return request.Value("TranCode");
    return {};
}

std::vector<std::string> Request::UnknownElements() const {
    std::vector<std::string> names;
    // The scan ends at the 16th name. Names are clipped before they are compared, so two long ones
    // with the same first 64 bytes count as one.
    for (std::size_t i = 0; i < m_doc.Size() && names.size() < 16; ++i) {
        if (IsKnownElement(m_doc.Name(i))) continue;
        const std::string name = Clip(m_doc.Name(i));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

}  // namespace tillgate
