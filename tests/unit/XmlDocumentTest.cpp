#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "xml/Document.h"

namespace {

// A text read right after another, on a parser the leaf keeps between texts: nothing of the
// text before (its DTD, its declaration, its handlers) may change how this one reads.
struct FollowingCase {
    const char* name;
    std::string before;
    std::string text;
    bool parses;
    std::string reason;  // when it does not, and on which line
    int line;
    friend void PrintTo(const FollowingCase& c, std::ostream* os) { *os << c.name; }
};

class XmlFollowingTextTest : public testing::TestWithParam<FollowingCase> {};

TEST_P(XmlFollowingTextTest, ReadsAsTheFirstTextWould) {
    const FollowingCase& c = GetParam();
    for (const bool otherThread : {false, true}) {
        xml::Document before;
        if (otherThread) {
            std::thread([&] { before.Parse(c.before); }).join();
        } else {
            before.Parse(c.before);
        }
        // Read as UTF-8 on every platform (a process's own 8-bit text is converted to UTF-8
        // first, which on Windows makes the Latin-1 byte a letter).
        xml::Document doc;
        xml::Problem problem;
        EXPECT_EQ(doc.Parse(c.text, &problem, xml::Blanks::Drop, xml::Input::Utf8), c.parses)
            << otherThread;
        if (!c.parses) {
            EXPECT_EQ(problem.reason, c.reason) << otherThread;
            EXPECT_EQ(problem.line, c.line) << otherThread;
        }
        EXPECT_EQ(xml::CheckWellFormed(c.text), xml::Document().Parse(c.text)) << otherThread;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlFollowingTextTest,
    testing::Values(
        FollowingCase{"EntityDeclaredBeforeIsUndefined",
                      "<!DOCTYPE R [<!ENTITY e 'x'>]><R>&e;</R>", "<R>&e;</R>", false,
                      "undefined entity", 1},
        // Still UTF-8 whatever either declaration says: a Latin-1 byte is refused.
        FollowingCase{"DeclaredEncodingIsStillOverridden",
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R/>",
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>caf\xe9</R>", false,
                      "not well-formed (invalid token)", 1},
        FollowingCase{"AfterATextThatFailed", "<R><A></R>", "<R><A>1</A></R>", true, "", 0},
        FollowingCase{"AfterALargeText", "<R>" + std::string(20000, 'x') + "</R>", "<R/>", true, "",
                      0},
        FollowingCase{"ErrorLineIsThisTexts", "<R>\n\n\n</R>", "<R>\n</A>", false,
                      "mismatched tag", 2}));

TEST(XmlDocumentTest, AttributeDefaultsOfTheTextBeforeDoNotCarryOver) {
    xml::Document doc;
    ASSERT_TRUE(doc.Parse("<!DOCTYPE R [<!ATTLIST R a CDATA 'x'>]><R/>"));
    EXPECT_EQ(doc.Attribute(0, "a").value_or(""), "x");
    ASSERT_TRUE(doc.Parse("<R/>"));
    EXPECT_FALSE(doc.Attribute(0, "a").has_value());
}

}  // namespace
