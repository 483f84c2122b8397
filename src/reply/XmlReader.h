#pragma once

// Reads a reply document held in memory and answers one question: the text of the first
// element of a given name, at any depth, in document order; a reader of many names walks the
// elements once instead. Never throws: every failure is a false result and a text kept in
// GetErrorText. One reader per reply, on one thread.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace xml {
class Document;
}  // namespace xml

// An element of the document a reader holds; valid until the reader loads again or goes. A
// default one is no element.
class CXmlElement {
public:
    CXmlElement() = default;
    explicit operator bool() const { return m_document != nullptr; }
    // Appends all character data inside the element, in document order, as GetValue gives it.
    void AppendText(std::string& text) const;

private:
    friend class CXmlReader;
    CXmlElement(const xml::Document* document, std::size_t index)
        : m_document(document), m_index(index) {}
    const xml::Document* m_document = nullptr;
    std::size_t m_index = 0;
};

class CXmlReader {
public:
    CXmlReader();
    ~CXmlReader();
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    // Releases any previous document, then parses `xml` (bytes of the locale's encoding, UTF-8,
    // whatever a declaration says). True when it is one well-formed XML 1.0 document; entities
    // its own DTD declares are expanded, nothing external is read. False with the error text
    // set; a text that fails leaves the reader loaded with an empty document.
    bool Load(const std::string& xml);

    // True when an element named exactly `name` exists: `value` is its text (all text inside
    // it, in document order; "" for an empty element). False with the error text set: `value`
    // is then "", except without a loaded document, when it is left as it was.
    bool GetValue(std::string name, std::string& value);

    // For readers of many names: one walk of the document that calls `visit(name, element)`
    // for each element in document order, so a caller keeps the first element of each name it
    // wants. False, with the error text set, when no document is loaded. What `visit` throws
    // reaches the caller.
    template <class Visit>
    bool ForEachElement(Visit&& visit) {
        return WalkElements(
            [](void* context, std::string_view name, const CXmlElement& element) {
                (*static_cast<std::remove_reference_t<Visit>*>(context))(name, element);
            },
            &visit);
    }

    // The last failure's description; a later success never clears it.
    std::string GetErrorText() const { return m_errorText; }

private:
    using ElementVisit = void (*)(void* context, std::string_view name, const CXmlElement& element);
    bool WalkElements(ElementVisit visit, void* context);

    void Unload();

    std::string m_errorText;
    bool m_loaded = false;
    std::unique_ptr<xml::Document> m_document;
};

inline constexpr const char* kXmlCreateFailed =
    "Failed to Load 'MSXML3.dll' you may need to reinstall the product - Fatal Error!";
inline constexpr const char* kXmlParseFailedFormat = "XML Parse Error at line#:%d\r\n%s";
inline constexpr const char* kXmlParseException = "ATL/COM Error parsing XML";
inline constexpr const char* kXmlNotLoaded = "Failed - No XML Document Loaded!";
inline constexpr const char* kXmlNotFoundFormat = "%s Not Found in XML Document.";
inline constexpr const char* kXmlLookupException = "Failure";
