// The history's pretty printer: one case per line, each line written with its parts marked,
// and the faults a reply can bring: not well-formed, cut anywhere, too large to show whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "history/PrettyXml.h"

namespace {

// A line with each span written as K(text): E element, A attribute, V value, T text, C
// comment, D declaration, N note; markup and indentation as they stand.
std::string Marked(const PrettyLine& line) {
    // Indexed by the numeric value of XmlPart, so the letters must keep the order in which that
    // enum numbers its parts; a part inserted there without its letter here would mislabel those
    // after it. The M only holds a place, since Markup takes the branch that writes no letter.
    static const char kLetters[] = {'M', 'E', 'A', 'V', 'T', 'C', 'D', 'N'};
    std::string out;
    // One past the last byte already copied. Bytes between two spans are copied bare, so a stretch
    // the printer left unmarked still shows up in the comparison.
    std::size_t at = 0;
    for (const XmlSpan& span : line.spans) {
        // Spans must come in order, without overlap and inside the text. These are EXPECT and not
        // ASSERT because an ASSERT leaves with a plain return, which compiles only in a void
        // function.
        EXPECT_LE(at, span.begin);
        EXPECT_LE(span.begin + span.length, line.text.size());
        out += line.text.substr(at, span.begin - at);
        const std::string text = line.text.substr(span.begin, span.length);
        if (span.part == XmlPart::Markup) {
            out += text;
        } else {
            // The parentheses round the right side make it a std::string first, so the letter is
            // prepended as a character. Without them the char would be added to a string literal's
            // pointer.
            out += kLetters[static_cast<int>(span.part)] + ("(" + text + ")");
        }
        at = span.begin + span.length;
    }
    // If the last span overran the text, its end lies past the last byte and substr would throw;
    // the min lets the test go on and report the failed check instead.
    return out + line.text.substr(std::min(at, line.text.size()));
}

std::vector<std::string> MarkedLines(const PrettyText& text) {
    std::vector<std::string> lines;
    for (const PrettyLine& line : text.lines) lines.push_back(Marked(line));
    return lines;
}

// One input and the exact lines expected of it in Marked's notation. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores and must be unique in the
// suite.
struct PrettyCase {
    const char* name;
    std::string xml;
    bool wellFormed;
    std::vector<std::string> lines;
};

class PrettyXmlTest : public testing::TestWithParam<PrettyCase> {};

// The inputs are far too small to be cut, so shownBytes must be the whole input, malformed or not,
// including bytes that yield no line of their own, such as a CR LF after the last tag.
TEST_P(PrettyXmlTest, LinesAndParts) {
    const PrettyText text = PrettyPrintXml(GetParam().xml);
    EXPECT_EQ(text.wellFormed, GetParam().wellFormed);
    EXPECT_EQ(MarkedLines(text), GetParam().lines);
    EXPECT_EQ(text.shownBytes, GetParam().xml.size());
}

// Begins with the N( that Marked adds, so it can be compared only with marked lines, not with a
// line's raw text. The cases append the line number and the reason.
const std::string kNotWellFormed = "N(Not well-formed XML (line ";

INSTANTIATE_TEST_SUITE_P(
    Cases, PrettyXmlTest,
    testing::Values(
        PrettyCase{"ReplyWithTabsAndCrLf",
                   "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n\t\t<CmdStatus>"
                   "Approved</CmdStatus>\r\n\t\t<Amount>\r\n\t\t</Amount>\r\n\t</CmdResponse>"
                   "\r\n</RStream>\r\n",
                   true,
                   {"D(<?xml version=\"1.0\"?>)", "<E(RStream)>", "  <E(CmdResponse)>",
                    "    <E(CmdStatus)>T(Approved)</E(CmdStatus)>", "    <E(Amount)>",
                    "    </E(Amount)>", "  </E(CmdResponse)>", "</E(RStream)>"}},
        PrettyCase{"Attributes",
                   "<a x=\"1\"  y='two'\n z=\"a>b\"><b/><c k = \"v\" /></a>",
                   true,
                   {"<E(a) A(x)=V(\"1\") A(y)=V('two') A(z)=V(\"a>b\")>", "  <E(b)/>",
                    "  <E(c) A(k)=V(\"v\")/>", "</E(a)>"}},
        PrettyCase{"Comments",
                   "<a><!-- one --><b>1</b><!-- two\r\n   lines --></a>",
                   true,
                   {"<E(a)>", "  C(<!-- one -->)", "  <E(b)>T(1)</E(b)>", "  C(<!-- two)",
                    "  C(lines -->)", "</E(a)>"}},
        PrettyCase{"Cdata",
                   "<a><![CDATA[x < y]]><b><![CDATA[one\r\n  two]]></b></a>",
                   true,
                   {"<E(a)>", "  <![CDATA[T(x < y)]]>", "  <E(b)>", "    <![CDATA[T(one)",
                    "T(  two)]]>", "  </E(b)>", "</E(a)>"}},
        PrettyCase{"EmptyElementsAndBlanks",
                   "<a><b></b><c> </c><d/></a>",
                   true,
                   {"<E(a)>", "  <E(b)></E(b)>", "  <E(c)>T( )</E(c)>", "  <E(d)/>", "</E(a)>"}},
        PrettyCase{
            "MixedAndMultiLineText",
            "<a>one<b>two</b>three\r\n   four\r\n</a>",
            true,
            {"<E(a)>", "  T(one)", "  <E(b)>T(two)</E(b)>", "  T(three)", "  T(four)", "</E(a)>"}},
        PrettyCase{"EntitiesAsWritten",
                   "<a>&lt;x&gt; &#xA;</a>",
                   true,
                   {"<E(a)>T(&lt;x&gt; &#xA;)</E(a)>"}},
        PrettyCase{"DoctypeAndInstruction",
                   "<!DOCTYPE a [<!ENTITY e \"]>\">]><?pi data?><a/>",
                   true,
                   {"D(<!DOCTYPE a [<!ENTITY e \"]>\">]>)", "D(<?pi data?>)", "<E(a)/>"}},
        PrettyCase{"MismatchedTagsShownAsReceived",
                   "<RStream><CmdStatus>Approved</RStream>\r\n\tmore",
                   false,
                   {kNotWellFormed + "1: mismatched tag); shown as received.)",
                    "T(<RStream><CmdStatus>Approved</RStream>)", "T(\tmore)"}},
        PrettyCase{"UnclosedOnLaterLine",
                   "<a>\n<b>\n\n",
                   false,
                   {kNotWellFormed + "4: no element found); shown as received.)", "T(<a>)",
                    "T(<b>)", ""}},
        PrettyCase{"PlainText",
                   "Unable to Start  OCX Thread",
                   false,
                   {kNotWellFormed + "1: syntax error); shown as received.)",
                    "T(Unable to Start  OCX Thread)"}},
        PrettyCase{"Empty", "", false, {"N((no bytes))"}}),
    [](const auto& info) { return info.param.name; });

// A reply with every part: cut at each byte limit it shows whole lines only, and each of its
// prefixes, none well-formed, is shown as received.
const std::string kReply =
    "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<!-- a pad -->\r\n\t<CmdResponse origin=\"x\">"
    "\r\n\t\t<TextResponse>AP &amp; more</TextResponse>\r\n\t\t<Empty/>\r\n\t\t<Data><![CDATA["
    "<raw>]]></Data>\r\n\t</CmdResponse>\r\n</RStream>\r\n";

// The limit counts input bytes, not printed ones. The reply stays well-formed at each limit, even
// 0, because the verdict is on the whole input and not on the part shown.
TEST(PrettyXmlCutTest, EveryByteLimitCutsAtATokenWithANote) {
    const std::vector<std::string> whole = MarkedLines(PrettyPrintXml(kReply));
    for (std::size_t limit = 0; limit <= kReply.size(); ++limit) {
        SCOPED_TRACE(limit);
        const PrettyText text = PrettyPrintXml(kReply, limit);
        EXPECT_TRUE(text.wellFormed);
        EXPECT_LE(text.shownBytes, limit);
        const std::vector<std::string> lines = MarkedLines(text);
        ASSERT_FALSE(lines.empty());
        // Since shownBytes may not exceed the limit, this is reached only at the last limit, the
        // full size, where no note may be added.
        if (text.shownBytes == kReply.size()) {
            EXPECT_EQ(lines, whole);
            continue;
        }
        // The plain digits of to_string match the note only because this reply is shorter than
        // 1000 bytes; larger counts are written with commas, as the ten-megabyte test shows.
        EXPECT_EQ(lines.back(), "N(Cut: " + std::to_string(text.shownBytes) + " of " +
                                    std::to_string(kReply.size()) +
                                    " bytes shown; Copy and Save take every byte.)");
        // The lines before the note are the whole text's first lines, none of them partial.
        ASSERT_LE(lines.size() - 1, whole.size());
        // The three-iterator form of equal does not check where the second range ends, so the size
        // check before it must be an ASSERT that stops the test.
        EXPECT_TRUE(std::equal(lines.begin(), lines.end() - 1, whole.begin()));
    }
}

TEST(PrettyXmlCutTest, EveryPrefixIsShownAsReceivedWithItsNote) {
    // One past the last '>' of the root's end tag. A prefix of that size lacks only the final CR
    // LF and is well-formed already, so the loop stops one short of it. It starts at 1 because
    // empty input gets a different note.
    const std::size_t rootEnd = kReply.rfind('>') + 1;
    for (std::size_t size = 1; size < rootEnd; ++size) {
        const std::string prefix = kReply.substr(0, size);
        const PrettyText text = PrettyPrintXml(prefix);
        ASSERT_FALSE(text.wellFormed) << size;
        ASSERT_FALSE(text.lines.empty());
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test; the line number and reason after it vary with the cut.
        EXPECT_EQ(Marked(text.lines[0]).rfind(kNotWellFormed, 0), 0u) << size;
        EXPECT_EQ(text.shownBytes, size);
    }
}

// Each repeated line is 36 bytes, so the loop ends at 10,485,765 bytes and the end tag brings the
// total to 10,485,775, which is why the note must contain "of 10,485,". One line beyond
// kPrettyLineLimit is allowed for that note.
TEST(PrettyXmlCutTest, TenMegabytesAreCutAtTheLimits) {
    std::string big = "<RStream>";
    while (big.size() < 10u * 1024 * 1024) big += "<Line>....VISA SALE  $12.34</Line>\r\n";
    big += "</RStream>";

    const PrettyText text = PrettyPrintXml(big);
    EXPECT_TRUE(text.wellFormed);
    EXPECT_LE(text.lines.size(), kPrettyLineLimit + 1);
    EXPECT_LE(text.shownBytes, kPrettyByteLimit);
    EXPECT_EQ(text.lines.back().spans.at(0).part, XmlPart::Note);
    EXPECT_NE(text.lines.back().text.find("of 10,485,"), std::string::npos);

    // Not well-formed and on one line: the bytes up to the limit, then the note.
    big.pop_back();
    // With the final '>' gone and each line break a blank, the input is one long malformed line.
    // The three lines expected are the fault's note, the bytes up to the limit and the note of the
    // cut.
    std::replace(big.begin(), big.end(), '\n', ' ');
    std::replace(big.begin(), big.end(), '\r', ' ');
    const PrettyText raw = PrettyPrintXml(big);
    EXPECT_FALSE(raw.wellFormed);
    ASSERT_EQ(raw.lines.size(), 3u);
    EXPECT_EQ(raw.lines[1].text.size(), kPrettyByteLimit);
    EXPECT_EQ(raw.shownBytes, kPrettyByteLimit);
    EXPECT_EQ(raw.lines[2].spans.at(0).part, XmlPart::Note);

    // A cut never splits a UTF-8 character.
    const PrettyText accented = PrettyPrintXml("<a>\xC3\xA9\xC3\xA9</a", 6);
    EXPECT_EQ(accented.lines.at(1).text, "<a>\xC3\xA9");
}

// With two blanks for each level and no bound, the innermost element would be indented by 9998
// blanks and the whole output would hold about 50 million.
TEST(PrettyXmlCutTest, DeepNestingKeepsItsIndentationBounded) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<n>";
    deep += "x";
    for (int i = 0; i < 5000; ++i) deep += "</n>";
    const PrettyText text = PrettyPrintXml(deep);
    ASSERT_TRUE(text.wellFormed);
    std::size_t widest = 0;
    for (const PrettyLine& line : text.lines) widest = std::max(widest, line.text.size());
    EXPECT_LE(widest, 80u + std::string("<n>x</n>").size());
    // 4999 start tags, one line for the innermost <n>x</n> and 4999 end tags, with no note of a
    // cut.
    EXPECT_EQ(text.lines.size(), 9999u);
}

}  // namespace
