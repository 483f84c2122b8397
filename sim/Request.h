#pragma once

// The reader of a TStream request: its section, its elements by name (the first in document
// order, at any depth) and the names it carries that the simulator does not know.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml/Document.h"

namespace tillgate {

class Request {
public:
    // False with `problem` set when the text is not well-formed XML (as the console's reply
    // reader judges a reply) or not a TStream document.
    bool Parse(std::string_view text, std::string& problem);
    // The request as it was given.
    const std::string& Text() const { return m_text; }

    // The text of the first element of that name; nothing when the request has none.
    std::optional<std::string> Get(std::string_view name) const;
    // As Get, with "" for a missing element.
    std::string Value(std::string_view name) const;
    bool Is(std::string_view name, std::string_view value) const;
    // The name of the root's first element: "Transaction" or "Admin" in a request of the console.
    std::string Section() const;
    // The names of unknown elements, each once, at most 16.
    std::vector<std::string> UnknownElements() const;

private:
    std::string m_text;
    xml::Document m_doc;
    std::size_t m_section = xml::Document::npos;
};

// The name a request is known by: its directive, else its tran code; "" when it has neither in
// a section this simulator serves.
std::string CommandName(const Request& request);

// At most `limit` bytes of a name taken from a request, for replies and the verbose log.
std::string Clip(std::string_view text, std::size_t limit = 64);

// The number a field's leading digits give, at most `cap`; 0 without digits.
long LeadingNumber(std::string_view text, long cap);

}  // namespace tillgate
