// Status reports: the reader never fails unsafely, and on text that is strict JSON its lookups
// agree with a straightforward reference walk of the document.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "status/JsonReader.h"

namespace {

// A strict JSON reader that records, in document order, the raw value text of every member
// whose value is a string or a primitive, and walks into containers. Nothing on text that is
// not strict JSON.
class Reference {
public:
    // Keeps only a view, and the recorded names and values are views into the same text, so the
    // caller's bytes must outlive this object.
    explicit Reference(std::string_view text) : m_text(text) {}

    // True only when one value, with blanks around it, fills the whole text: "{} x" stops at
    // position 3 of 4 and is refused. The position is never reset, so an instance reads its text
    // once.
    bool Read() {
        Blank();
        if (!Value(nullptr, 0)) return false;
        Blank();
        return m_at == m_text.size();
    }
    // Names are compared as written, escapes undecoded, and the earliest in the text wins at
    // whatever depth it stands: in {"a":{"k":1},"k":2} a lookup of k gives "1".
    std::optional<std::string> First(std::string_view key) const {
        for (const auto& [k, v] : m_members) {
            if (k == key) return std::string(v);
        }
        return std::nullopt;
    }

private:
    void Blank() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }
    // Yields the text between the quotes with its escapes left as they are, and leaves the
    // position just past the closing quote. On failure the position is left where the reading
    // stopped, which is harmless because a failure ends the whole walk.
    bool String(std::string_view& raw) {
        if (m_at >= m_text.size() || m_text[m_at] != '"') return false;
        const std::size_t start = ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            const unsigned char c = static_cast<unsigned char>(m_text[m_at]);
            if (c < 0x20) return false;
            // An escape is consumed up to its last character, and the shared step at the loop's
            // end moves past it. An escaped quote is therefore never seen by the loop condition
            // and cannot end the string.
            if (c == '\\') {
                if (++m_at >= m_text.size()) return false;
                const char e = m_text[m_at];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (++m_at >= m_text.size() ||
                            !std::isxdigit(static_cast<unsigned char>(m_text[m_at])))
                            return false;
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
            ++m_at;
        }
        // The loop also ends when the text runs out, which means that the closing quote is
        // missing.
        if (m_at >= m_text.size()) return false;
        raw = m_text.substr(start, m_at - start);
        ++m_at;
        return true;
    }
    // Expects the position to be inside the text, which Value has checked. A word is matched as a
    // prefix only: "truex" passes here as true, and the caller then refuses the x, where it needs
    // a comma, a closing bracket or the end.
    bool Primitive(std::string_view& raw) {
        const std::size_t start = m_at;
        for (std::string_view word : {"true", "false", "null"}) {
            if (m_text.substr(m_at, word.size()) == word) {
                m_at += word.size();
                raw = m_text.substr(start, word.size());
                return true;
            }
        }
        if (m_at < m_text.size() && m_text[m_at] == '-') ++m_at;
        const std::size_t digits = m_at;
        while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        // Refuses a number without digits and one with a leading zero: "0" and "-0" pass, "01"
        // does not. The first test also keeps the second from reading past the end, as after a
        // lone "-".
        if (m_at == digits || (m_text[digits] == '0' && m_at - digits > 1)) return false;
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            const std::size_t fraction = ++m_at;
            while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
                ++m_at;
            // A point needs at least one digit after it, so "1." is refused; the exponent below
            // follows the same rule, with or without a sign.
            if (m_at == fraction) return false;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) ++m_at;
            const std::size_t exponent = m_at;
            while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
                ++m_at;
            if (m_at == exponent) return false;
        }
        raw = m_text.substr(start, m_at - start);
        return true;
    }
    // A value; `key` is the member name it belongs to, or null inside an array or at the top.
    bool Value(const std::string_view* key, int depth) {
        // The depth bound keeps the recursion from exhausting the stack. The outermost value has
        // depth 0, so 201 nested containers are still read and a deeper text counts as not strict,
        // which leaves its lookups uncompared.
        if (depth > 200 || m_at >= m_text.size()) return false;
        const char c = m_text[m_at];
        if (c == '{' || c == '[') {
            ++m_at;
            Blank();
            const char close = c == '{' ? '}' : ']';
            // An empty container is accepted only here, before the loop. After a comma the loop
            // insists on another member or value, so "[1,]" fails at the bracket.
            if (m_at < m_text.size() && m_text[m_at] == close) {
                ++m_at;
                return true;
            }
            for (;;) {
                Blank();
                if (c == '{') {
                    std::string_view name;
                    if (!String(name)) return false;
                    Blank();
                    if (m_at >= m_text.size() || m_text[m_at++] != ':') return false;
                    Blank();
                    // The name lives in this loop pass, which outlasts the call; what gets
                    // recorded is a copy of the view, not the pointer.
                    if (!Value(&name, depth + 1)) return false;
                } else if (!Value(nullptr, depth + 1)) {
                    return false;
                }
                Blank();
                if (m_at >= m_text.size()) return false;
                if (m_text[m_at] == close) {
                    ++m_at;
                    return true;
                }
                if (m_text[m_at++] != ',') return false;
            }
        }
        std::string_view raw;
        if (!(c == '"' ? String(raw) : Primitive(raw))) return false;
        // Strings and primitives are recorded alike, without quotes, so "1" and 1 compare equal.
        // Array elements come without a key and are dropped, while members of objects inside an
        // array are still recorded.
        if (key != nullptr) m_members.emplace_back(*key, raw);
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::vector<std::pair<std::string_view, std::string_view>> m_members;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));  // the reader ends at the first NUL
    CJsonReader reader;
    const bool parsed = reader.Parse(text);
    // A refused text must come with an error message, whatever the bytes were.
    if (!parsed && reader.LastError().empty()) std::abort();

    Reference reference(text);
    // Read has to run first, since it also fills the members that First searches. The test for
    // npos comes before the indexing, which would otherwise go out of range on blank text.
    if (!reference.Read() || text.find_first_not_of(" \t\r\n") == std::string_view::npos ||
        text[text.find_first_not_of(" \t\r\n")] != '{') {
        return 0;  // not a strict JSON object: only safety is checked
    }
    if (!parsed) std::abort();  // every strict JSON object is a report
    for (std::string_view key : {"PadState", "Mnemonic", "DisplayMsg"}) {
        // A missing name and an empty string both count as "", so the comparison does not tell
        // them apart.
        if (reader.GetValue(key) != reference.First(key).value_or("")) std::abort();
    }
    return 0;
}
