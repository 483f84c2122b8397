/*
 * Checks what the XML reader accepts, what a lookup returns and which error text is left behind.
 * The tables feed each text through a new CXmlReader: one optional Load, one GetValue, then
 * GetErrorText, so a row states the outcome of a whole short life of the reader. The tests without
 * a table cover what passes from one call to the next on the same reader: the error text, the
 * document that a second Load replaces, and very deep nesting. Order matters in them, because a
 * failed lookup overwrites the error text that an earlier Load left.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "reply/XmlReader.h"

namespace {

// One reader, one optional Load, one lookup into a value that starts as "untouched".
struct ReaderCase {
    const char* name;
    std::optional<std::string> xml;  // nullopt: the reader is never loaded
    // Expected result of Load. It is not looked at when xml is nullopt, because Load is then never
    // called.
    bool loads;
    const char* lookup;
    bool found;
    // The value after the lookup. A lookup that fails on a reader that was given a text leaves "",
    // while a reader that was never loaded leaves the caller's string as it was.
    std::string value;
    std::string errorText;
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

class XmlReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(XmlReaderTest, LoadsAndFindsTheFirstElementOfAName) {
    const ReaderCase& c = GetParam();
    CXmlReader reader;
    if (c.xml) {
        EXPECT_EQ(reader.Load(*c.xml), c.loads);
    }
    // The start value is not empty, so that a lookup which clears the string can be told from one
    // which does not touch it.
    std::string value = "untouched";
    EXPECT_EQ(reader.GetValue(c.lookup, value), c.found);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(reader.GetErrorText(), c.errorText);
}

// RefNo occurs twice, the deeper one first, so a search by level would return "second" where
// document order returns "first". Mixed joins an entity, a CDATA section, a child element and
// trailing text: "a & ", "<b>", "c" and "d" give "a & <b>cd".
const std::string kReply =
    "<RStream>\r\n\t<CmdResponse>\r\n\t\t<Deep><RefNo>first</RefNo></Deep>\r\n"
    "\t</CmdResponse>\r\n\t<RefNo>second</RefNo>\r\n\t<Empty></Empty>\r\n\t<Closed/>\r\n"
    "\t<Mixed>a &amp; <![CDATA[<b>]]><i>c</i>d</Mixed>\r\n</RStream>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlReaderTest,
    testing::Values(
        ReaderCase{"FirstInDocumentOrderWhateverItsDepth", kReply, true, "RefNo", true, "first",
                   ""},
        ReaderCase{"LetterCaseCounts", kReply, true, "refno", false, "",
                   "refno Not Found in XML Document."},
        ReaderCase{"EmptyElement", kReply, true, "Empty", true, "", ""},
        ReaderCase{"SelfClosingElement", kReply, true, "Closed", true, "", ""},
        ReaderCase{"TextOfAllCharacterDataInside", kReply, true, "Mixed", true, "a & <b>cd", ""},
        ReaderCase{"DocumentElementItself", "<RStream>x</RStream>", true, "RStream", true, "x", ""},
        // The document stays loaded but empty: the lookup fails as not found.
        ReaderCase{"LookupAfterAFailedLoad", "<RStream><RefNo>1</RefNo>", false, "RefNo", false, "",
                   "RefNo Not Found in XML Document."},
        ReaderCase{"FreshReaderLeavesTheValue", std::nullopt, false, "RefNo", false, "untouched",
                   "Failed - No XML Document Loaded!"},
        ReaderCase{"EmptyText", "", false, "RStream", false, "",
                   "RStream Not Found in XML Document."},
        ReaderCase{"PlainText", "Approved", false, "RStream", false, "",
                   "RStream Not Found in XML Document."},
        // A declared entity is neither expanded nor fetched.
        ReaderCase{"NoDtdNoEntityFetched",
                   "<!DOCTYPE RStream [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                   "<RStream><A>&x;</A></RStream>",
                   true, "A", true, "&x;", ""},
        ReaderCase{"BytesOfAnotherEncodingAsTheyStand",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><A>caf\xe9 \xff</A></R>",
                   true, "A", true, "caf\xe9 \xff", ""}),
    [](const auto& info) { return info.param.name; });

// What loads as one document, and the error text of what does not: the line of the first
// offending content and the reason. A text that fails leaves an empty document behind.
struct DocumentCase {
    std::string xml;
    std::string error;  // "" when it loads
    // The text is printed through PrintToString, which escapes line breaks and the NUL byte that
    // one case contains, so a failing case stays readable in the output.
    friend void PrintTo(const DocumentCase& c, std::ostream* os) {
        *os << testing::PrintToString(c.xml);
    }
};

// Builds the full text that Load leaves on failure. ParseError(4, "Start-end tags mismatch") gives
// "XML Parse Error at line#:4", CR LF, then the reason.
std::string ParseError(int line, const char* reason) {
    return "XML Parse Error at line#:" + std::to_string(line) + "\r\n" + reason;
}

// clang-format off
const DocumentCase kDocumentCases[] = {
    {"<R/>", ""},
    {"\r\n\t <R>x</R> \r\n\r\n", ""},
    {"<?xml version=\"1.0\"?>\r\n<R/>\r\n", ""},
    {"<!-- a --><?pi a?><!DOCTYPE R><R/><!-- b --><?pi b?>", ""},
    {"<R/>text", ParseError(1, kXmlTextOutside)},
    {"<R/>\r\n\r\n  text\r\n", ParseError(3, kXmlTextOutside)},
    {"<R/>\n&amp;", ParseError(2, kXmlTextOutside)},
    {"<R/><![CDATA[ ]]>", ParseError(1, kXmlTextOutside)},
    {"<R/>x<", ParseError(1, kXmlTextOutside)},
    {std::string("<R/>\n\0<S/>", 10), ParseError(2, kXmlTextOutside)},
    {"text\n<R/>", ParseError(1, kXmlTextOutside)},
    {"<R/>\r\n<R/>", ParseError(2, kXmlSecondElement)},
    {"<R/><S>\n<T/></S>", ParseError(1, kXmlSecondElement)},
    {"<R/>\n<?xml version=\"1.0\"?>", ParseError(2, kXmlDeclarationNotFirst)},
    {"<R/>\n<!DOCTYPE R>", ParseError(2, kXmlDoctypeAfterElement)},
    {"<!DOCTYPE R><!DOCTYPE R><R/>", ParseError(1, kXmlSecondDoctype)},
    {"<R>\r\n\t<A>1</A>\r\n\t<B>\r\n</R>\r\n", ParseError(4, "Start-end tags mismatch")},
    {"", ParseError(1, "No document element found")},
    {"\r\n<!-- none -->\r\n", ParseError(3, "No document element found")},
    {"Approved\r\n", ParseError(2, "No document element found")},
};
// clang-format on

class XmlDocumentTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(XmlDocumentTest, LoadsOneDocumentOnly) {
    const DocumentCase& c = GetParam();
    CXmlReader reader;
    EXPECT_EQ(reader.Load(c.xml), c.error.empty());
    EXPECT_EQ(reader.GetErrorText(), c.error);
    std::string value;
    // Every text of the table that loads has R as its document element, so this lookup succeeds
    // exactly when the load did. Several failing texts also begin with a complete R, which shows
    // that nothing parsed before the error can still be found.
    EXPECT_EQ(reader.GetValue("R", value), c.error.empty());
    if (!c.error.empty()) {
        // The failed lookup has replaced the parse error, so the parse error has to be checked
        // before GetValue is called.
        EXPECT_EQ(reader.GetErrorText(), "R Not Found in XML Document.");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlDocumentTest, testing::ValuesIn(kDocumentCases));

TEST(XmlReaderStateTest, ErrorTextIsKeptAfterALaterSuccess) {
    CXmlReader reader;
    EXPECT_FALSE(reader.Load("<A>\n<B>\n</A>"));
    EXPECT_TRUE(reader.Load("<A><B>1</B></A>"));
    std::string value;
    EXPECT_TRUE(reader.GetValue("B", value));
    EXPECT_EQ(reader.GetErrorText(), "XML Parse Error at line#:3\r\nStart-end tags mismatch");
    EXPECT_FALSE(reader.GetValue("C", value));
    EXPECT_TRUE(reader.GetValue("A", value));
    EXPECT_EQ(value, "1");
    EXPECT_EQ(reader.GetErrorText(), "C Not Found in XML Document.");
}

TEST(XmlReaderStateTest, LoadingAgainReplacesTheDocument) {
    CXmlReader reader;
    std::string value;
    ASSERT_TRUE(reader.Load("<R><Old>1</Old></R>"));
    ASSERT_TRUE(reader.GetValue("Old", value));
    ASSERT_TRUE(reader.Load("<R><New>2</New></R>"));
    // The second document holds no Old, so a hit here would mean that the two documents had been
    // merged.
    EXPECT_FALSE(reader.GetValue("Old", value));
    EXPECT_TRUE(reader.GetValue("New", value));
    EXPECT_EQ(value, "2");
}

// Nesting of any depth is read by loops: neither the parse, the lookup nor the text of an
// element nests calls per level.
TEST(XmlReaderStateTest, DeepNestingIsReadWithoutRecursion) {
    constexpr int kDepth = 100'000;
    std::string xml = "<RStream>";
    for (int i = 0; i < kDepth; ++i) xml += "<a>";
    xml += "<RefNo>7</RefNo>";
    for (int i = 0; i < kDepth; ++i) xml += "</a>";
    xml += "<TextResponse>ok</TextResponse></RStream>";

    CXmlReader reader;
    ASSERT_TRUE(reader.Load(xml));
    std::string value;
    EXPECT_TRUE(reader.GetValue("RefNo", value));
    EXPECT_EQ(value, "7");
    EXPECT_TRUE(reader.GetValue("RStream", value));
    // The text of the document element joins the "7" from the bottom of the nesting with the "ok"
    // that follows it, in document order.
    EXPECT_EQ(value, "7ok");

    // The text is 700,066 bytes long, so 350,033 remain. The start tags and the RefNo element end
    // at byte 300,025, which puts the cut among the end tags. RefNo is therefore complete in the
    // text, and its lookup fails only because a failed load keeps no part of the document.
    xml.resize(xml.size() / 2);  // cut inside the nesting
    EXPECT_FALSE(reader.Load(xml));
    EXPECT_FALSE(reader.GetValue("RefNo", value));
}

}  // namespace
