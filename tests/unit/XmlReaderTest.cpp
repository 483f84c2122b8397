#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/TextEncoding.h"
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
        // Entities the document declares are expanded; an element that exists only through
        // one is found.
        ReaderCase{"DeclaredEntityExpanded",
                   "<!DOCTYPE R [<!ENTITY e 'AT&#38;#38;T'>]><R><A>&e; &amp; &#x41;</A></R>", true, "A",
                   true, "AT&T & A", ""},
        ReaderCase{"ElementThroughAnEntity",
                   "<!DOCTYPE R [<!ENTITY e '<RefNo>7</RefNo>'>]><R>&e;</R>", true, "RefNo", true,
                   "7", ""},
        // An external entity is never read: its reference stands for nothing.
        ReaderCase{"ExternalEntityNeverRead",
                   "<!DOCTYPE RStream [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                   "<RStream><A>&x;</A></RStream>",
                   true, "A", true, "", ""},
        // Layout between elements is not text; a blank written as a reference is.
        ReaderCase{"BlankWrittenAsAReference",
                   "<!DOCTYPE R [<!ENTITY sp '  '>]><R>\r\n\t<A> </A><B>&#32;</B><C>&sp;</C></R>",
                   true, "R", true, "   ", ""},
        // The bytes are UTF-8 whatever the declaration says.
        ReaderCase{"DeclaredEncodingOverridden",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><A>caf\xc3\xa9</A></R>",
                   true, "A", true, "caf\xc3\xa9", ""}),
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

// Bytes that are no UTF-8 make a text that is not XML where the process's text is UTF-8
// (Linux); in the ANSI code page 1252 of the Windows tests they are letters, and it loads.
std::string NotUtf8Error() {
    return platform::ProcessTextIsUtf8() ? ParseError(1, "not well-formed (invalid token)") : "";
}

// clang-format off
const DocumentCase kDocumentCases[] = {
    {"<R/>", ""},
    {"\r\n\t <R>x</R> \r\n\r\n", ""},
    {"<?xml version=\"1.0\"?>\r\n<R/>\r\n", ""},
    {"<!-- a --><?pi a?><!DOCTYPE R><R/><!-- b --><?pi b?>", ""},
    {"<R/>text", ParseError(1, "junk after document element")},
    {"<R/>\r\n\r\n  text\r\n", ParseError(3, "junk after document element")},
    {"<R/>\n&amp;", ParseError(2, "not well-formed (invalid token)")},
    {"<R/><![CDATA[ ]]>", ParseError(1, "junk after document element")},
    {"<R/>x<", ParseError(1, "not well-formed (invalid token)")},
    {std::string("<R/>\n\0<S/>", 10), ParseError(2, "not well-formed (invalid token)")},
    {"text\n<R/>", ParseError(1, "syntax error")},
    {"<R/>\r\n<R/>", ParseError(2, "junk after document element")},
    {"<R/><S>\n<T/></S>", ParseError(1, "junk after document element")},
    {"<R/>\n<?xml version=\"1.0\"?>", ParseError(2, "junk after document element")},
    {"<R/>\n<!DOCTYPE R>", ParseError(2, "junk after document element")},
    {"<!DOCTYPE R><!DOCTYPE R><R/>", ParseError(1, "syntax error")},
    {"<R>\r\n\t<A>1</A>\r\n\t<B>\r\n</R>\r\n", ParseError(4, "mismatched tag")},
    {"", ParseError(1, "no element found")},
    {"\r\n<!-- none -->\r\n", ParseError(3, "no element found")},
    {"Approved\r\n", ParseError(1, "syntax error")},
    // Replies a server could send that are not XML: none loads with a value cut or guessed.
    {"<R>AT&T</R>", ParseError(1, "not well-formed (invalid token)")},
    {"<R>\n<A>&foo;</A></R>", ParseError(2, "undefined entity")},
    {"<R><RecordNo>4&#0;2</RecordNo></R>", ParseError(1, "reference to invalid character number")},
    {"<R>a\x01z</R>", ParseError(1, "not well-formed (invalid token)")},
    {"<R>\x1b</R>", ParseError(1, "not well-formed (invalid token)")},
    {"<R>&#x1;</R>", ParseError(1, "reference to invalid character number")},
    {"<R>&#x110000;</R>", ParseError(1, "reference to invalid character number")},
    {"<R>a]]>b</R>", ParseError(1, "not well-formed (invalid token)")},
    {"<R a='1' a='2'/>", ParseError(1, "duplicate attribute")},
    {"<R a='<'/>", ParseError(1, "not well-formed (invalid token)")},
    {"<R>caf\xe9</R>", NotUtf8Error()},
    {"<R>\xed\xa0\x80</R>", NotUtf8Error()},
    {"<!-- c -->\n<?xml version='1.0'?><R/>", ParseError(2, "XML or text declaration not at start of entity")},
    {"<?pi?><?xml version='1.0'?><R/>", ParseError(1, "XML or text declaration not at start of entity")},
    {" <?xml version='1.0'?><R/>", ParseError(1, "XML or text declaration not at start of entity")},
    {"<?XML version='1.0'?><R/>", ParseError(1, "not well-formed (invalid token)")},
    {"<?xml encoding='UTF-8'?><R/>", ParseError(1, "XML declaration not well-formed")},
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
    EXPECT_EQ(reader.GetErrorText(), "XML Parse Error at line#:3\r\nmismatched tag");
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

// Entities that would multiply the text past the processor's bound are refused, and a long
// chain of entities, each naming the next, is expanded without a call nested per link.
TEST(XmlReaderStateTest, EntityExpansionIsBounded) {
    std::string laughs = "<!DOCTYPE R [<!ENTITY l0 'laugh'>";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    laughs += "]>\n<R><A>&l9;</A></R>";
    CXmlReader reader;
    std::string value;
    EXPECT_FALSE(reader.Load(laughs));
    EXPECT_EQ(reader.GetErrorText(),
              ParseError(2, "limit on input amplification factor (from DTD and entities) breached"));
    EXPECT_FALSE(reader.GetValue("A", value));

    std::string chain = "<!DOCTYPE R [<!ENTITY e0 'end'>";
    constexpr int kLinks = 100'000;
    for (int i = 1; i < kLinks; ++i) {
        chain += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
    }
    chain += "]><R><A>&e" + std::to_string(kLinks - 1) + ";</A></R>";
    ASSERT_TRUE(reader.Load(chain)) << reader.GetErrorText();
    EXPECT_TRUE(reader.GetValue("A", value));
    EXPECT_EQ(value, "end");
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
