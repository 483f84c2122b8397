#pragma once

// Reads a reply document held in memory and answers one question: the text of the first
// element of a given name, at any depth, in document order; a reader of many names walks the
// elements once instead. Never throws: every failure is a false result and a text kept in
// GetErrorText. One reader per reply, on one thread.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

// An element of the document a reader holds; valid until the reader loads again or goes. A
// default one is no element.
class CXmlElement {
public:
    CXmlElement() = default;
    explicit operator bool() const { return m_node != nullptr; }
    // Appends all character data inside the element, in document order, as GetValue gives it.
    void AppendText(std::string& text) const;

private:
    friend class CXmlReader;
    explicit CXmlElement(pugi::xml_node_struct* node) : m_node(node) {}
    pugi::xml_node_struct* m_node = nullptr;
};

class CXmlReader {
public:
    CXmlReader();
    ~CXmlReader();
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    // Releases any previous document, then parses `xml` (bytes of the locale's encoding,
    // taken as they are). True when it is one well-formed document: one element, with only
    // white space, comments and processing instructions around it. False with the error text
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

    struct NameIndex;
    void Unload();

    std::string m_errorText;
    bool m_loaded = false;
    std::unique_ptr<pugi::xml_document> m_document;
    std::size_t m_textBytes = 0;
    // First element of each name, built by the first lookup of a document.
    std::unique_ptr<NameIndex> m_index;
};

inline constexpr const char* kXmlCreateFailed =
    "Failed to Load 'MSXML3.dll' you may need to reinstall the product - Fatal Error!";
inline constexpr const char* kXmlParseFailedFormat = "XML Parse Error at line#:%d\r\n%s";
inline constexpr const char* kXmlParseException = "ATL/COM Error parsing XML";
// Reasons of the parse error for a text that parses but is not one document.
inline constexpr const char* kXmlTextOutside = "Text outside the document element";
inline constexpr const char* kXmlSecondElement = "More than one document element";
inline constexpr const char* kXmlDeclarationNotFirst = "XML declaration not at the start";
inline constexpr const char* kXmlDoctypeAfterElement =
    "Document type declaration after the document element";
inline constexpr const char* kXmlSecondDoctype = "More than one document type declaration";
inline constexpr const char* kXmlNotLoaded = "Failed - No XML Document Loaded!";
inline constexpr const char* kXmlNotFoundFormat = "%s Not Found in XML Document.";
inline constexpr const char* kXmlLookupException = "Failure";
