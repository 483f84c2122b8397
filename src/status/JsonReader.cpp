#include "status/JsonReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string ParseFailure(int code) {
    char text[48];
    std::snprintf(text, sizeof text, "Failed to parse JSON: %d\n", code);
    return text;
}

}  // namespace

CJsonReader::CJsonReader() = default;
CJsonReader::~CJsonReader() = default;

void CJsonReader::ResetTokenizer() {
    m_position = 0;
    m_nextToken = 0;
    m_currentParent = -1;
    m_openCount = 0;
    m_depth = 0;
}

void CJsonReader::Release() {
    m_block.reset();
    m_tokens = nullptr;
    m_open = nullptr;
    m_tokenCount = 0;
    m_text = {};
    m_input = {};
}

bool CJsonReader::Parse(std::string_view text) {
    Release();
    ResetTokenizer();
    // The input ends at its first NUL; token offsets are 32-bit, so a longer text is refused.
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        text =
            text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    }
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        m_lastError = ParseFailure(kErrorNoMemory);
        return false;
    }

    // Counting pass over the caller's bytes: nothing is allocated for a text that fails here.
    m_input = text;
    m_maxDepth = 0;
    const int count = Tokenize(nullptr, 0);
    if (count < 0) {
        m_lastError = ParseFailure(count);
        m_input = {};
        return false;
    }

    // One block: the token records, the stack of open tokens, then the reader's copy of the text.
    const std::size_t stackRecords =
        (static_cast<std::size_t>(m_maxDepth) * sizeof(std::int32_t) + sizeof(CJsonToken) - 1) /
        sizeof(CJsonToken);
    const std::size_t textRecords = (text.size() + sizeof(CJsonToken) - 1) / sizeof(CJsonToken);
    m_block.reset(new (std::nothrow)
                      CJsonToken[static_cast<std::size_t>(count) + stackRecords + textRecords]);
    if (!m_block) {
        m_lastError = "Failed to allocate enough memory to parse JSON\n";
        m_input = {};
        return false;
    }
    m_open = reinterpret_cast<std::int32_t*>(m_block.get() + count);
    char* copy = reinterpret_cast<char*>(m_block.get() + count + stackRecords);
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    m_text = std::string_view(copy, text.size());
    m_input = m_text;
    m_tokens = m_block.get();
    m_tokenCount = count;

    ResetTokenizer();
    const int made = Tokenize(m_tokens, m_tokenCount);
    if (made < 0) {
        m_lastError = ParseFailure(made);
        Release();
        return false;
    }
    if (made >= 1 && m_tokens[0].type == CJsonToken::Object) return true;
    m_lastError = "Object expected\n";
    Release();
    return false;
}

// Hands out the next record, or null when the storage is full. The defaults matter: Tokenize sets
// only `start` on an opening bracket and reads an `end` of -1 as still open.
CJsonToken* CJsonReader::NewToken(CJsonToken* tokens, int capacity) {
    if (m_nextToken >= capacity) return nullptr;
    CJsonToken* token = &tokens[m_nextToken++];
    *token = CJsonToken{};
    return token;
}

// Takes any run of printable ASCII up to a delimiter, without checking that it is a number, true,
// false or null.
int CJsonReader::ParsePrimitive(CJsonToken* tokens, int capacity) {
    const std::uint32_t start = m_position;
    for (; m_position < m_input.size(); ++m_position) {
        const auto c = static_cast<unsigned char>(m_input[m_position]);
        if (c == '\t' || c == '\r' || c == '\n' || c == ' ' || c == ',' || c == ':' || c == ']' ||
            c == '}') {
            break;
        }
        if (c < 0x20 || c >= 0x7F) {
            m_position = start;
            return kErrorInvalid;
        }
    }
    // A primitive may end with the input (non-strict); the position is left on its last byte.
    if (tokens != nullptr) {
        CJsonToken* token = NewToken(tokens, capacity);
        if (token == nullptr) {
            m_position = start;
            return kErrorNoMemory;
        }
        token->type = CJsonToken::Primitive;
        token->start = static_cast<std::int32_t>(start);
        token->end = static_cast<std::int32_t>(m_position);
    }
    // Tokenize's loop steps forward after each case, so this step back lets it see the delimiter.
    // In {"a":12} the token is 5 to 7 and the position returns to 6, making the brace at 7 next.
    --m_position;
    return 0;
}

// Leaves the position on the closing quote, or back on the opening one after an error. The token
// excludes the quotes, and escapes are checked but not decoded.
int CJsonReader::ParseString(CJsonToken* tokens, int capacity) {
    const std::uint32_t start = m_position;
    const std::size_t length = m_input.size();
    for (++m_position; m_position < length; ++m_position) {
        const char c = m_input[m_position];
        if (c == '"') {
            if (tokens == nullptr) return 0;
            CJsonToken* token = NewToken(tokens, capacity);
            if (token == nullptr) {
                m_position = start;
                return kErrorNoMemory;
            }
            token->type = CJsonToken::String;
            token->start = static_cast<std::int32_t>(start + 1);
            token->end = static_cast<std::int32_t>(m_position);
            return 0;
        }
        // A backslash as the last byte is not taken as an escape; the loop ends and the string is
        // reported as partial.
        if (c == '\\' && m_position + 1 < length) {
            ++m_position;
            switch (m_input[m_position]) {
                case '"':
                case '/':
                case '\\':
                case 'b':
                case 'f':
                case 'r':
                case 'n':
                case 't':
                    break;
                case 'u':
                    // Up to four hex digits; fewer when the input ends first.
                    ++m_position;
                    for (int i = 0; i < 4 && m_position < length; ++i, ++m_position) {
                        if (!IsHexDigit(m_input[m_position])) {
                            m_position = start;
                            return kErrorInvalid;
                        }
                    }
                    // The digit loop stops one past the last digit, and the outer loop will
                    // advance again.
                    --m_position;
                    break;
                default:
                    m_position = start;
                    return kErrorInvalid;
            }
        }
    }
    m_position = start;
    return kErrorPartial;
}

int CJsonReader::Tokenize(CJsonToken* tokens, int capacity) {
    int count = m_nextToken;
    for (; m_position < m_input.size(); ++m_position) {
        const char c = m_input[m_position];
        switch (c) {
            case '{':
            case '[': {
                ++count;
                if (tokens == nullptr) {
                    m_maxDepth = std::max(m_maxDepth, ++m_depth);
                    break;
                }
                CJsonToken* token = NewToken(tokens, capacity);
                if (token == nullptr) return kErrorNoMemory;
                if (m_currentParent != -1) ++tokens[m_currentParent].size;
                token->type = c == '{' ? CJsonToken::Object : CJsonToken::Array;
                token->start = static_cast<std::int32_t>(m_position);
                m_currentParent = m_nextToken - 1;
                m_open[m_openCount++] = m_currentParent;
                break;
            }
            case '}':
            case ']': {
                if (tokens == nullptr) {
                    if (m_depth > 0) --m_depth;
                    break;
                }
                // The last token still open is closed; the one open before it, if any, becomes
                // the parent again.
                if (m_openCount == 0) return kErrorInvalid;  // nothing open to close
                CJsonToken& token = tokens[m_open[m_openCount - 1]];
                if (token.type != (c == '}' ? CJsonToken::Object : CJsonToken::Array)) {
                    return kErrorInvalid;
                }
                token.end = static_cast<std::int32_t>(m_position + 1);
                --m_openCount;
                m_currentParent = m_openCount > 0 ? m_open[m_openCount - 1] : -1;
                break;
            }
            case '"': {
                const int result = ParseString(tokens, capacity);
                if (result < 0) return result;
                ++count;
                if (m_currentParent != -1 && tokens != nullptr) ++tokens[m_currentParent].size;
                break;
            }
            case '\t':
            case '\r':
            case '\n':
            case ' ':
                break;
            case ':':
                m_currentParent = m_nextToken - 1;
                break;
            case ',':
                // After a key's value the parent is the object or array open around it.
                if (tokens != nullptr && m_currentParent != -1 &&
                    tokens[m_currentParent].type != CJsonToken::Array &&
                    tokens[m_currentParent].type != CJsonToken::Object && m_openCount > 0) {
                    m_currentParent = m_open[m_openCount - 1];
                }
                break;
            default: {
                const int result = ParsePrimitive(tokens, capacity);
                if (result < 0) return result;
                ++count;
                if (m_currentParent != -1 && tokens != nullptr) ++tokens[m_currentParent].size;
                break;
            }
        }
    }
    if (tokens != nullptr && m_openCount > 0) return kErrorPartial;
    return count;
}

// Searches in text order at every depth, so the first match wins: in {"a":{"b":1},"b":2} the key b
// gives 1. A missing key and an empty string value both return an empty string.
std::string CJsonReader::GetValue(std::string_view key) const {
    if (m_tokenCount < 2) return {};
    for (int i = 0; i + 1 < m_tokenCount; ++i) {
        const CJsonToken& candidate = m_tokens[i];
        // Strings without a value of their own, such as array elements, have size 0 and are
        // skipped.
        if (candidate.type != CJsonToken::String || candidate.size != 1) continue;
        const auto length = static_cast<std::size_t>(candidate.end - candidate.start);
        // Compares raw bytes, so case matters and a key written with escapes matches only in its
        // escaped form.
        if (length != key.size() ||
            m_text.compare(static_cast<std::size_t>(candidate.start), length, key) != 0) {
            continue;
        }
        // A key whose value is an object or array is passed over; its insides are searched on.
        const CJsonToken& value = m_tokens[i + 1];
        if (value.type == CJsonToken::String || value.type == CJsonToken::Primitive) {
            // Returns a copy, which stays valid after the next Parse replaces the block.
            return std::string(m_text.substr(static_cast<std::size_t>(value.start),
                                             static_cast<std::size_t>(value.end - value.start)));
        }
    }
    return {};
}
