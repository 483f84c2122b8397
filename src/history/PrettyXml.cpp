/*
 * Breaks an XML text into tokens and lays them out as indented lines whose spans tell a view what
 * each part is. PrettyPrintXml guards Print, which cuts the input to the byte limit, has the whole
 * text checked and picks a path: Printer for well-formed input, RawLines under a note for the
 * rest. Printer asks Scanner for one token at a time by byte offset, and both lean on that check,
 * since neither reports malformed markup itself. Both paths return how many input bytes their
 * lines stand for, and Print compares that count with the full size to decide on the closing note.
 */
#include "history/PrettyXml.h"

#include <algorithm>
#include <cstdio>

#include "xml/Document.h"

namespace {

constexpr std::size_t kIndentStep = 2;
// Deeper levels share the last indentation, so a deeply nested text cannot grow quadratically.
constexpr int kIndentLevels = 40;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view WithoutCr(std::string_view s) {
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
}

// The pieces of `s` between line feeds, each without a CR before its line feed.
std::vector<std::string_view> SplitLines(std::string_view s) {
    std::vector<std::string_view> pieces;
    // The piece after the last line feed is pushed even when it is empty, so "a\n" gives "a" and
    // "". The pieces are views into the caller's text, not copies.
    for (;;) {
        const std::size_t feed = s.find('\n');
        pieces.push_back(WithoutCr(s.substr(0, feed)));
        if (feed == std::string_view::npos) return pieces;
        s.remove_prefix(feed + 1);
    }
}

// The largest length up to `limit` that does not end inside a UTF-8 sequence.
std::size_t Utf8Boundary(std::string_view s, std::size_t limit) {
    // s[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut would
    // split a character, so the end moves back: a two-byte character cut at limit 1 gives length
    // 0.
    if (limit >= s.size()) return s.size();
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return end;
}

// Inserts from the right, so the positions still to come do not shift: 1234567 becomes "1234,567"
// at i = 7, then "1,234,567" at i = 4, and i = 1 ends the loop.
std::string WithThousands(std::size_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

enum class TokenKind { Start, Empty, End, Text, Comment, CData, Declaration };

// Offsets count from the start of the scanner's input, so one token's end is where the next
// begins.
struct Token {
    TokenKind kind;
    std::size_t begin;
    std::size_t end;  // one past the token
};

// Cuts well-formed XML into tokens. A token that the input ends inside is not returned; when
// the input is cut, that includes text that runs to its end.
class Scanner {
public:
    Scanner(std::string_view in, bool whole) : m_in(in), m_whole(whole) {}

    // Keeps no position of its own, so Printer can look ahead past a start tag and later scan the
    // same text again. After a false return the token may be half filled and must not be used.
    bool At(std::size_t pos, Token& token) const {
        if (pos >= m_in.size()) return false;
        token.begin = pos;
        if (m_in[pos] != '<') {
            token.kind = TokenKind::Text;
            token.end = std::min(m_in.find('<', pos), m_in.size());
            // In a cut input, text that reaches the end may continue beyond the cut, so it counts
            // as a token only when the input is whole.
            return token.end < m_in.size() || m_whole;
        }
        const std::string_view rest = m_in.substr(pos);
        if (rest.starts_with("<?")) return Until(token, TokenKind::Declaration, "?>");
        if (rest.starts_with("<!--")) return Until(token, TokenKind::Comment, "-->", 4);
        if (rest.starts_with("<![CDATA[")) return Until(token, TokenKind::CData, "]]>", 9);
        if (rest.starts_with("</")) return Until(token, TokenKind::End, ">");
        return TagEnd(token);  // a start tag, an empty one, or <!DOCTYPE ...>
    }

private:
    // `skip` is the length of the opening mark, so the search cannot take the opening's own
    // characters for the close: "<!-->" does not count as a finished comment.
    bool Until(Token& token, TokenKind kind, std::string_view close, std::size_t skip = 2) const {
        const std::size_t found = m_in.find(close, token.begin + skip);
        if (found == std::string_view::npos) return false;
        token.kind = kind;
        token.end = found + close.size();
        return true;
    }

    // A tag ends at the first '>' outside quotes and, in a document type declaration, outside
    // its internal subset in brackets.
    bool TagEnd(Token& token) const {
        char quote = 0;
        int brackets = 0;
        for (std::size_t i = token.begin + 1; i < m_in.size(); ++i) {
            const char c = m_in[i];
            // Inside quotes only the same quote character matters, so the '>' in a="x>y" does not
            // end the tag and the apostrophe in a="it's" does not end the value.
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[' || c == ']') {
                brackets += c == '[' ? 1 : -1;
            } else if (c == '>' && brackets <= 0) {
                // A '/' that ends an attribute value is followed by its quote, so only a real "/>"
                // has the slash directly before the '>'.
                token.kind = m_in[token.begin + 1] == '!' ? TokenKind::Declaration
                             : m_in[i - 1] == '/'         ? TokenKind::Empty
                                                          : TokenKind::Start;
                token.end = i + 1;
                return true;
            }
        }
        return false;
    }

    std::string_view m_in;
    bool m_whole;
};

// Builds the lines of a well-formed document, token by token.
class Printer {
public:
    Printer(std::string_view in, bool whole, std::size_t lineLimit, std::vector<PrettyLine>& lines)
        : m_in(in), m_scanner(in, whole), m_lineLimit(lineLimit), m_lines(lines) {}

    // Returns the number of input bytes the lines show.
    std::size_t Run() {
        std::size_t pos = 0;
        Token token;
        while (m_lines.size() < m_lineLimit && m_scanner.At(pos, token)) {
            const std::size_t next = Emit(token);
            // 0 can serve as the stop signal because a token ends at least one byte after it
            // begins, so a real next position is never 0.
            if (next == 0) break;  // the input ends inside the element's line
            pos = next;
        }
        // Formatting white space after the last token shown counts as shown.
        while (pos < m_in.size() && IsSpace(m_in[pos])) ++pos;
        return pos;
    }

private:
    std::string_view Of(const Token& t) const { return m_in.substr(t.begin, t.end - t.begin); }

    // Emits the token (with the text and end tag of its element when they fit on its line);
    // returns where the next token starts, or 0 when the input ends before that is known.
    std::size_t Emit(const Token& token) {
        switch (token.kind) {
            case TokenKind::Start: {
                // An element holding nothing, or one line of text, takes one line.
                Token content, end;
                // Without the next token it is unknown whether the element fits on one line, so
                // the start tag is left out too and counts among the bytes not shown.
                if (!m_scanner.At(token.end, content)) return 0;
                if (content.kind == TokenKind::End) {
                    PrettyLine& line = NewLine();
                    AddTag(line, Of(token));
                    AddEndTag(line, Of(content));
                    return content.end;
                }
                if (content.kind == TokenKind::Text &&
                    Of(content).find('\n') == std::string_view::npos) {
                    // The text needs an end tag right behind it to share the line. In
                    // <a>hi<b/></a> an empty tag follows, so only <a> is written here and "hi" is
                    // scanned again as a token of its own, one level deeper.
                    if (!m_scanner.At(content.end, end)) return 0;
                    if (end.kind == TokenKind::End) {
                        PrettyLine& line = NewLine();
                        AddTag(line, Of(token));
                        // Not trimmed, unlike text on lines of its own: the blanks in <a> hi </a>
                        // stay visible.
                        Add(line, Of(content), XmlPart::Text);
                        AddEndTag(line, Of(end));
                        return end.end;
                    }
                }
                AddTag(NewLine(), Of(token));
                // Only elements spread over several lines raise the depth; the one-line forms
                // above consume their end tag themselves, so each end tag that reaches Emit undoes
                // one such step.
                ++m_depth;
                return token.end;
            }
            case TokenKind::Empty:
                AddTag(NewLine(), Of(token));
                return token.end;
            case TokenKind::End:
                // Lowered before the line is made, so the end tag stands under its start tag.
                m_depth = std::max(0, m_depth - 1);
                AddEndTag(NewLine(), Of(token));
                return token.end;
            case TokenKind::Text:
                for (std::string_view piece : SplitLines(Of(token))) {
                    piece = Trim(piece);
                    // Pieces of white space alone make no line, so the source's own indentation
                    // and blank lines vanish.
                    if (!piece.empty()) Add(NewLine(), piece, XmlPart::Text);
                }
                return token.end;
            case TokenKind::Comment:
            case TokenKind::Declaration: {
                const XmlPart part =
                    token.kind == TokenKind::Comment ? XmlPart::Comment : XmlPart::Declaration;
                for (std::string_view piece : SplitLines(Of(token))) {
                    piece = Trim(piece);
                    if (!piece.empty()) Add(NewLine(), piece, part);
                }
                return token.end;
            }
            case TokenKind::CData: {
                // CDATA content is shown as it stands: only the first line is indented.
                const std::string_view whole = Of(token);
                // 9 is the length of "<![CDATA[" and 12 adds the three of "]]>". An empty section
                // still yields one empty piece, so both brackets land on a single line.
                const std::vector<std::string_view> pieces =
                    SplitLines(whole.substr(9, whole.size() - 12));
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    PrettyLine& line = i == 0 ? NewLine() : NewLine(false);
                    if (i == 0) Add(line, "<![CDATA[", XmlPart::Markup);
                    Add(line, pieces[i], XmlPart::Text);
                    if (i + 1 == pieces.size()) Add(line, "]]>", XmlPart::Markup);
                }
                return token.end;
            }
        }
        return token.end;
    }

    // The reference points into m_lines and is good only until the next line is added, so a line
    // must be filled before another is begun.
    PrettyLine& NewLine(bool indent = true) {
        PrettyLine& line = m_lines.emplace_back();
        if (indent) line.text.assign(kIndentStep * std::min(m_depth, kIndentLevels), ' ');
        return line;
    }

    // The span's start is taken from the text's length before the append; swapping the two steps
    // would shift the span. For <a>hi</a> without indentation, "hi" gets begin 3 and length 2.
    // Empty text leaves no span.
    static void Add(PrettyLine& line, std::string_view text, XmlPart part) {
        if (text.empty()) return;
        line.spans.push_back({static_cast<std::uint32_t>(line.text.size()),
                              static_cast<std::uint32_t>(text.size()), part});
        line.text += text;
    }

    // "<name attr="value" ...>" or "<name .../>", attributes one blank apart.
    static void AddTag(PrettyLine& line, std::string_view tag) {
        const bool empty = tag.ends_with("/>");
        // Drops the '<' and the closing mark: three characters for "/>", two for ">".
        std::string_view body = tag.substr(1, tag.size() - (empty ? 3 : 2));
        std::size_t i = 0;
        while (i < body.size() && !IsSpace(body[i])) ++i;
        Add(line, "<", XmlPart::Markup);
        Add(line, body.substr(0, i), XmlPart::ElementName);
        while (i < body.size()) {
            while (i < body.size() && IsSpace(body[i])) ++i;
            if (i >= body.size()) break;
            const std::size_t nameBegin = i;
            while (i < body.size() && !IsSpace(body[i]) && body[i] != '=') ++i;
            // This blank replaces whatever white space stood between the attributes, line breaks
            // included, and belongs to no span.
            line.text += ' ';
            Add(line, body.substr(nameBegin, i - nameBegin), XmlPart::AttributeName);
            while (i < body.size() && IsSpace(body[i])) ++i;
            if (i >= body.size() || body[i] != '=') continue;
            Add(line, "=", XmlPart::Markup);
            ++i;
            while (i < body.size() && IsSpace(body[i])) ++i;
            if (i >= body.size()) break;
            const char quote = body[i];
            const std::size_t close = body.find(quote, i + 1);
            const std::size_t valueEnd = close == std::string_view::npos ? body.size() : close + 1;
            Add(line, body.substr(i, valueEnd - i), XmlPart::AttributeValue);
            i = valueEnd;
        }
        Add(line, empty ? "/>" : ">", XmlPart::Markup);
    }

    static void AddEndTag(PrettyLine& line, std::string_view tag) {
        Add(line, "</", XmlPart::Markup);
        // Trimmed because white space may stand before the '>': "</a >" is shown as "</a>".
        Add(line, Trim(tag.substr(2, tag.size() - 3)), XmlPart::ElementName);
        Add(line, ">", XmlPart::Markup);
    }

    std::string_view m_in;
    Scanner m_scanner;
    std::size_t m_lineLimit;
    std::vector<PrettyLine>& m_lines;
    int m_depth = 0;
};

void AddNote(std::vector<PrettyLine>& lines, std::string text) {
    PrettyLine& line = lines.emplace_back();
    // The length must be read before the text is moved away in the next step.
    line.spans.push_back({0, static_cast<std::uint32_t>(text.size()), XmlPart::Note});
    line.text = std::move(text);
}

// The raw lines of a text that is not XML, up to the limits; returns the bytes shown.
std::size_t RawLines(std::string_view in, std::size_t lineLimit, std::vector<PrettyLine>& lines) {
    std::size_t pos = 0;
    while (pos < in.size() && lines.size() < lineLimit) {
        const std::size_t feed = in.find('\n', pos);
        // The next start lies past the line feed, so line ends count as shown bytes. A feed at the
        // very end adds no empty line, while an empty line in between is kept, without spans.
        const std::size_t end = feed == std::string_view::npos ? in.size() : feed + 1;
        const std::string_view text =
            WithoutCr(in.substr(pos, (feed == std::string_view::npos ? in.size() : feed) - pos));
        PrettyLine& line = lines.emplace_back();
        if (!text.empty()) {
            line.spans.push_back({0, static_cast<std::uint32_t>(text.size()), XmlPart::Text});
            line.text = text;
        }
        pos = end;
    }
    return pos;
}

PrettyText Print(std::string_view xml, std::size_t byteLimit, std::size_t lineLimit) {
    PrettyText out;
    if (xml.empty()) {
        AddNote(out.lines, "(no bytes)");
        return out;
    }
    const std::string_view in = xml.substr(0, Utf8Boundary(xml, byteLimit));

    // Well-formed as the reply reader finds it: the same processor decides.
    xml::Problem problem;
    // Checks the whole text rather than the cut part, which would usually lack its closing tags
    // and be reported as malformed.
    out.wellFormed = xml::CheckWellFormed(xml, &problem);
    if (out.wellFormed) {
        out.shownBytes = Printer(in, in.size() == xml.size(), lineLimit, out.lines).Run();
    } else {
        AddNote(out.lines, "Not well-formed XML (line " + std::to_string(problem.line) + ": " +
                               problem.reason + "); shown as received.");
        // One line more than the limit, because the note above already fills one of them.
        out.shownBytes = RawLines(in, lineLimit + 1, out.lines);
    }
    // Covers both reasons for stopping early, the byte limit and the line limit.
    if (out.shownBytes < xml.size()) {
        AddNote(out.lines, "Cut: " + WithThousands(out.shownBytes) + " of " +
                               WithThousands(xml.size()) +
                               " bytes shown; Copy and Save take every byte.");
    }
    return out;
}

}  // namespace

PrettyText PrettyPrintXml(std::string_view xml, std::size_t byteLimit,
                          std::size_t lineLimit) noexcept {
    // An exception leaving a noexcept function would end the program, so even a failure while
    // building the note is caught. The clear drops a line that AddNote may have added before
    // failing, and the result then has no lines.
    try {
        return Print(xml, byteLimit, lineLimit);
    } catch (...) {
        PrettyText out;
        try {
            AddNote(out.lines, "Too large to show; Copy and Save take every byte.");
        } catch (...) {
            out.lines.clear();
        }
        return out;
    }
}

// One view per line, at the same index as in `text`. The views point into its strings, so `text`
// must outlive them and stay unchanged.
std::vector<std::string_view> LineTexts(const PrettyText& text) {
    std::vector<std::string_view> lines;
    lines.reserve(text.lines.size());
    for (const PrettyLine& line : text.lines) lines.push_back(line.text);
    return lines;
}
