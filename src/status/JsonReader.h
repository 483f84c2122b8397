#pragma once

// Reads the few values a status report carries without building a tree: the text is split
// into tokens (minimal, non-strict tokenizing, no parent links) and a key is looked up by a
// linear scan. Values come back as the raw bytes between their delimiters, never unescaped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One token: a span of the text. For a string the span excludes the quotes.
struct CJsonToken {
    enum Type : std::int32_t { Undefined = 0, Object = 1, Array = 2, String = 3, Primitive = 4 };
    std::int32_t type = Undefined;
    std::int32_t start = -1;  // first byte; -1 while unset
    std::int32_t end = -1;    // one past the last byte; -1 while an object or array is open
    std::int32_t size = 0;    // children: keys of an object, elements of an array, 1 for a key
};

class CJsonReader {
public:
    // Tokenizer results below zero.
    static constexpr int kErrorNoMemory = -1;  // more tokens than records
    static constexpr int kErrorInvalid = -2;   // bad character or escape, mismatched bracket
    static constexpr int kErrorPartial = -3;   // ends inside a string, object or array

    CJsonReader();
    ~CJsonReader();
    CJsonReader(const CJsonReader&) = delete;
    CJsonReader& operator=(const CJsonReader&) = delete;

    // True when the text (up to its first NUL) tokenizes and its first token is an object.
    // On false no tokens are kept, so every lookup gives "". One allocation per parse: the
    // token records, the reader's copy of the text and the stack of open objects and arrays
    // share one block. Linear in the text's length whatever its shape.
    bool Parse(std::string_view text);
    // The raw text of the first string or primitive value of `key` at any depth, or "".
    std::string GetValue(std::string_view key) const;

    // Why the last Parse failed ("" until one did); shown nowhere, kept for diagnosis.
    const std::string& LastError() const { return m_lastError; }
    int TokenCount() const { return m_tokenCount; }
    const CJsonToken* Tokens() const { return m_tokens; }

private:
    void ResetTokenizer();
    void Release();
    // Runs the tokenizer over m_input; without records it only counts.
    int Tokenize(CJsonToken* tokens, int capacity);
    int ParseString(CJsonToken* tokens, int capacity);
    int ParsePrimitive(CJsonToken* tokens, int capacity);
    CJsonToken* NewToken(CJsonToken* tokens, int capacity);

    std::string_view m_text;   // the reader's own copy, in m_block after the tokens
    std::string_view m_input;  // what the tokenizer reads
    std::uint32_t m_position = 0;
    int m_nextToken = 0;
    int m_currentParent = -1;
    // The objects and arrays still open, innermost last: what a closing bracket closes and what
    // a comma returns to, found at once rather than by a scan back over the tokens. The
    // counting pass measures how deep they nest, which sizes the stack.
    std::int32_t* m_open = nullptr;
    int m_openCount = 0;
    int m_depth = 0;
    int m_maxDepth = 0;
    std::unique_ptr<CJsonToken[]> m_block;
    CJsonToken* m_tokens = nullptr;
    int m_tokenCount = 0;
    std::string m_lastError;
};
