#include "xml/Document.h"

#include <expat.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/TextEncoding.h"

namespace xml {

// Fills a document from the processor's events, its names and texts in the process's own
// encoding. Every handler catches what it throws: nothing may unwind through the processor's C
// frames, so a failure stops the parse instead.
struct Builder {
    struct Open {
        std::size_t element;
        std::size_t ownFrom;  // where the element's own text since its last child begins
    };

    Document& doc;
    XML_Parser parser;
    std::string_view input;  // the text as the processor reads it, in UTF-8
    bool keepBlanks;
    std::vector<Open> open;
    bool inRun = false;
    bool runBlank = false;
    bool inCdata = false;
    std::size_t runStart = 0;
    bool outOfMemory = false;

    static Builder& Of(void* data) { return *static_cast<Builder*>(data); }

    // After a failure the processor may still report an event or two; they change nothing.
    template <class Work>
    void Guarded(Work&& work) {
        if (outOfMemory) return;
        try {
            work();
        } catch (...) {
            outOfMemory = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }

    // A run of character data ends at every piece of markup; one written as white space alone
    // is layout, not text, unless blanks are kept.
    void EndRun() {
        if (inRun && runBlank && !keepBlanks) doc.m_text.resize(runStart);
        inRun = false;
    }

    // Whether the bytes the current event was read from are white space alone: a reference
    // (a character, a predefined or a declared entity) is text even when it stands for a blank.
    bool EventWrittenBlank() const {
        const XML_Index at = XML_GetCurrentByteIndex(parser);
        const int count = XML_GetCurrentByteCount(parser);
        if (at < 0 || count <= 0 || static_cast<std::size_t>(at) + count > input.size()) {
            return false;
        }
        const std::string_view written = input.substr(static_cast<std::size_t>(at),
                                                      static_cast<std::size_t>(count));
        return written.find_first_not_of(" \t\r\n") == std::string_view::npos;
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        Builder& b = Of(data);
        b.Guarded([&] {
            b.EndRun();
            Document& doc = b.doc;
            Document::Element element{};
            element.name = doc.m_names.size();
            platform::AppendUtf8AsProcessText(doc.m_names, name);
            element.nameLength = doc.m_names.size() - element.name;
            element.attributes = doc.m_attributes.size();
            for (const XML_Char** a = attributes; *a != nullptr; ++a) {
                const std::size_t at = doc.m_names.size();
                platform::AppendUtf8AsProcessText(doc.m_names, *a);
                doc.m_attributes.push_back({at, doc.m_names.size() - at});
            }
            element.attributeCount = (doc.m_attributes.size() - element.attributes) / 2;
            element.textBegin = doc.m_text.size();
            element.leadBegin = b.open.empty() ? element.textBegin : b.open.back().ownFrom;
            doc.m_elements.push_back(element);
            b.open.push_back({doc.m_elements.size() - 1, element.textBegin});
        });
    }

    static void XMLCALL End(void* data, const XML_Char*) {
        Builder& b = Of(data);
        b.Guarded([&] {
            b.EndRun();
            const Open closed = b.open.back();
            b.open.pop_back();
            Document::Element& element = b.doc.m_elements[closed.element];
            element.textEnd = b.doc.m_text.size();
            element.tailBegin = closed.ownFrom;
            element.end = b.doc.m_elements.size();
            if (!b.open.empty()) b.open.back().ownFrom = element.textEnd;
        });
    }

    static void XMLCALL Characters(void* data, const XML_Char* text, int length) {
        Builder& b = Of(data);
        b.Guarded([&] {
            if (!b.inRun) {
                b.inRun = true;
                b.runBlank = true;
                b.runStart = b.doc.m_text.size();
            }
            if (b.runBlank) b.runBlank = !b.inCdata && b.EventWrittenBlank();
            platform::AppendUtf8AsProcessText(b.doc.m_text,
                                              {text, static_cast<std::size_t>(length)});
        });
    }

    static void XMLCALL Markup(void* data, const XML_Char*, const XML_Char*) {
        Builder& b = Of(data);
        b.Guarded([&] { b.EndRun(); });
    }
    static void XMLCALL Comment(void* data, const XML_Char*) {
        Builder& b = Of(data);
        b.Guarded([&] { b.EndRun(); });
    }
    static void XMLCALL CdataStart(void* data) {
        Builder& b = Of(data);
        b.Guarded([&] { b.EndRun(); });
        b.inCdata = true;
    }
    static void XMLCALL CdataEnd(void* data) {
        Builder& b = Of(data);
        b.Guarded([&] { b.EndRun(); });
        b.inCdata = false;
    }
};

namespace {

// The processor takes a length as an int; a larger text goes in several pieces.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// Parsers kept between texts, for any thread: a parser is reset as soon as its text is done
// (which drops its handlers and all that the text left but its buffers), so the next text pays
// neither a parser's allocations nor their release. Only a parser that read a small text
// without a DTD is kept: the room it holds then grows with the text alone, never with what
// entities expanded to.
class ParserPool {
public:
    static constexpr std::size_t kKept = 4;
    static constexpr std::size_t kKeptAfterText = 16 * 1024;

    ParserPool() { m_parsers.reserve(kKept); }

    // Never destroyed, so a text read while the process ends still finds it.
    static ParserPool& Instance() {
        static ParserPool* const pool = new ParserPool;
        return *pool;
    }

    XML_Parser Take() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (!m_parsers.empty()) {
                const XML_Parser parser = m_parsers.back();
                m_parsers.pop_back();
                return parser;
            }
        }
        return XML_ParserCreate("UTF-8");
    }

    // A reset parser reads as a new one does: the text as UTF-8, without a handler.
    void Give(XML_Parser parser, bool keep) {
        if (keep && XML_ParserReset(parser, nullptr) &&
            XML_SetEncoding(parser, "UTF-8") == XML_STATUS_OK) {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_parsers.size() < kKept) {
                m_parsers.push_back(parser);
                return;
            }
        }
        XML_ParserFree(parser);
    }

private:
    std::mutex m_lock;
    std::vector<XML_Parser> m_parsers;
};

// Whether the text this thread reads declared a DTD.
thread_local bool t_declaredDtd = false;

void XMLCALL NoteDtd(void*, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    t_declaredDtd = true;
}

// A parser of the pool, given back when the text is done.
class PooledParser {
public:
    explicit PooledParser(std::size_t textSize)
        : m_parser(ParserPool::Instance().Take()),
          m_keep(textSize <= ParserPool::kKeptAfterText) {
        t_declaredDtd = false;
        if (m_parser != nullptr) XML_SetStartDoctypeDeclHandler(m_parser, NoteDtd);
    }
    PooledParser(const PooledParser&) = delete;
    PooledParser& operator=(const PooledParser&) = delete;
    ~PooledParser() {
        if (m_parser != nullptr) ParserPool::Instance().Give(m_parser, m_keep && !t_declaredDtd);
    }
    XML_Parser get() const { return m_parser; }
    explicit operator bool() const { return m_parser != nullptr; }

private:
    XML_Parser m_parser;
    bool m_keep;
};

// Runs the processor over the whole text with the handlers `builder` sets (none without one).
// The encoding named here overrides the document's declaration: the text is UTF-8. Without a
// handler for them, external entities and the external DTD are never read.
bool Run(std::string_view text, Problem* problem, Builder* builder) {
    auto fail = [problem](Problem found) {
        if (problem != nullptr) *problem = std::move(found);
        return false;
    };
    PooledParser parser(text.size());
    if (!parser) {
        return fail({Problem::Kind::NoParser, 0, 0, 0, XML_ErrorString(XML_ERROR_NO_MEMORY)});
    }
    if (builder != nullptr) {
        builder->parser = parser.get();
        XML_SetUserData(parser.get(), builder);
        XML_SetElementHandler(parser.get(), Builder::Start, Builder::End);
        XML_SetCharacterDataHandler(parser.get(), Builder::Characters);
        XML_SetProcessingInstructionHandler(parser.get(), Builder::Markup);
        XML_SetCommentHandler(parser.get(), Builder::Comment);
        XML_SetCdataSectionHandler(parser.get(), Builder::CdataStart, Builder::CdataEnd);
    }
    std::size_t at = 0;
    do {
        const std::size_t piece = std::min(kPiece, text.size() - at);
        const bool last = at + piece == text.size();
        if (XML_Parse(parser.get(), text.data() + at, static_cast<int>(piece), last) !=
            XML_STATUS_OK) {
            const bool outOfMemory = builder != nullptr && builder->outOfMemory;
            const XML_Error code = outOfMemory ? XML_ERROR_NO_MEMORY : XML_GetErrorCode(parser.get());
            Problem found;
            found.kind = code == XML_ERROR_NO_MEMORY ? Problem::Kind::NoMemory
                                                     : Problem::Kind::NotWellFormed;
            found.reason = XML_ErrorString(code);
            found.line = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
            found.column = static_cast<int>(XML_GetCurrentColumnNumber(parser.get())) + 1;
            const XML_Index offset = XML_GetCurrentByteIndex(parser.get());
            found.offset = offset < 0 ? text.size()
                                      : std::min(static_cast<std::size_t>(offset), text.size());
            return fail(std::move(found));
        }
        at += piece;
    } while (at < text.size());
    return true;
}

// Runs the processor over the text, which it reads as UTF-8: a text of the process in another
// encoding is converted first, and a problem's offset is then given in the text's own bytes
// (its line and column count characters, alike in both).
bool RunOn(std::string_view text, Input input, Problem* problem, Builder* builder) {
    std::string converted;
    const std::string_view utf8 =
        input == Input::Utf8 ? text : platform::ProcessTextToUtf8(text, converted);
    if (builder != nullptr) builder->input = utf8;
    if (Run(utf8, problem, builder)) return true;
    if (problem != nullptr && utf8.data() != text.data()) {
        std::string before;
        platform::AppendUtf8AsProcessText(before, utf8.substr(0, problem->offset));
        problem->offset = std::min(before.size(), text.size());
    }
    return false;
}

}  // namespace

bool CheckWellFormed(std::string_view text, Problem* problem) {
    try {
        return RunOn(text, Input::ProcessText, problem, nullptr);
    } catch (...) {  // no room for the problem's reason
        return false;
    }
}

bool Document::Parse(std::string_view text, Problem* problem, Blanks blanks, Input input) {
    m_elements.clear();
    m_attributes.clear();
    m_names.clear();
    m_text.clear();
    m_firstOfName.map.clear();
    Builder builder{*this, nullptr, {}, blanks == Blanks::Keep, {}};
    bool parsed = false;
    try {
        m_text.reserve(text.size());
        m_names.reserve(text.size() / 4);
        m_elements.reserve(text.size() / 64 + 8);
        parsed = RunOn(text, input, problem, &builder);
    } catch (...) {
        if (problem != nullptr) {
            *problem = {Problem::Kind::NoMemory, 0, 0, 0, XML_ErrorString(XML_ERROR_NO_MEMORY)};
        }
    }
    if (!parsed) {
        m_elements.clear();
        m_attributes.clear();
        m_names.clear();
        m_text.clear();
    }
    return parsed;
}

std::string_view Document::Name(std::size_t element) const {
    const Element& e = m_elements[element];
    return {m_names.data() + e.name, e.nameLength};
}

std::string_view Document::Text(std::size_t element) const {
    const Element& e = m_elements[element];
    return std::string_view(m_text).substr(e.textBegin, e.textEnd - e.textBegin);
}

std::string_view Document::TextBefore(std::size_t element) const {
    const Element& e = m_elements[element];
    return std::string_view(m_text).substr(e.leadBegin, e.textBegin - e.leadBegin);
}

std::string_view Document::TextAtEnd(std::size_t element) const {
    const Element& e = m_elements[element];
    return std::string_view(m_text).substr(e.tailBegin, e.textEnd - e.tailBegin);
}

std::size_t Document::AttributeCount(std::size_t element) const {
    return m_elements[element].attributeCount;
}

std::pair<std::string_view, std::string_view> Document::AttributeAt(std::size_t element,
                                                                    std::size_t k) const {
    const std::size_t at = m_elements[element].attributes + 2 * k;
    return {Names(m_attributes[at]), Names(m_attributes[at + 1])};
}

std::optional<std::string_view> Document::Attribute(std::size_t element,
                                                    std::string_view name) const {
    for (std::size_t k = 0; k < AttributeCount(element); ++k) {
        const auto [found, value] = AttributeAt(element, k);
        if (found == name) return value;
    }
    return std::nullopt;
}

std::size_t Document::Find(std::string_view name) const {
    auto& first = m_firstOfName.map;
    if (first.empty() && !m_elements.empty()) {
        first.reserve(m_elements.size());
        for (std::size_t i = 0; i < m_elements.size(); ++i) first.emplace(Name(i), i);
    }
    const auto found = first.find(name);
    return found == first.end() ? npos : found->second;
}

}  // namespace xml
