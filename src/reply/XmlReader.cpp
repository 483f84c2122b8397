/*
 * Keeps one parsed reply and answers name lookups and walks over it by element index. Load
 * replaces the document, and GetValue and WalkElements refuse to run until it has done so.
 * Failures come back as false with a text left in m_errorText.
 */
#include "reply/XmlReader.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "xml/Document.h"

namespace {

std::string Format(const char* format, int number, const char* text) {
    // The first call only measures. "%s Not Found in XML Document." with "RefNo" gives 32, so the
    // second call may write 33 bytes, its NUL landing on the string's own terminator. A negative
    // result gives an empty string.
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

}  // namespace

CXmlReader::CXmlReader() = default;
CXmlReader::~CXmlReader() = default;

void CXmlReader::Unload() {
    // Both members change together: m_loaded must imply a document, since lookups dereference
    // m_document without testing it.
    m_document.reset();
    m_loaded = false;
}

bool CXmlReader::Load(const std::string& xml) {
    Unload();
    try {
        m_document.reset(new (std::nothrow) xml::Document);
        if (!m_document) {
            m_errorText = kXmlCreateFailed;
            return false;
        }
        // Set before parsing, so after malformed text a lookup reports a missing element, not a
        // missing document.
        m_loaded = true;
        xml::Problem problem;
        if (m_document->Parse(xml, &problem)) return true;
        switch (problem.kind) {
            case xml::Problem::Kind::NoParser:
                // Without a parser the reader counts as not loaded, unlike after the other two
                // failures.
                Unload();
                m_errorText = kXmlCreateFailed;
                break;
            case xml::Problem::Kind::NoMemory:
                m_errorText = problem.reason;
                break;
            case xml::Problem::Kind::NotWellFormed:
                m_errorText = Format(kXmlParseFailedFormat, problem.line, problem.reason.c_str());
                break;
        }
    } catch (...) {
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
        const std::size_t found = m_document->Find(name);
        if (found == xml::Document::npos) {
            m_errorText = Format(kXmlNotFoundFormat, name);
            return false;
        }
        value.append(m_document->Text(found));  // into the caller's string, reusing its room
        return true;
    } catch (...) {
        // Drops any part already appended before the exception.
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
    for (std::size_t i = 0; i < m_document->Size(); ++i) {
        visit(context, m_document->Name(i), CXmlElement(m_document.get(), i));
    }
    return true;
}

void CXmlElement::AppendText(std::string& text) const {
    text.append(m_document->Text(m_index));
}
