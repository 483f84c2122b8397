// The status report reader: one line per case, and every prefix of a report failing cleanly.

#include <gtest/gtest.h>

#include <string>

#include "status/JsonReader.h"

namespace {

struct ReaderCase {
    const char* name;
    // A std::string and not a pointer, because some cases hold a NUL that must reach the parser.
    std::string text;
    bool parsed;
    const char* lastError;  // after Parse
    const char* key;
    const char* value;  // GetValue(key)
    // GoogleTest finds this by argument lookup and prints the case's name. Without it a failure
    // would show the structure's raw bytes.
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kReport = R"({"PadState":"7","Mnemonic":"CardIn","DisplayMsg":"Insert Card"})";

class JsonReaderCaseTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(JsonReaderCaseTest, ParsesAndLooksUp) {
    const ReaderCase& c = GetParam();
    CJsonReader reader;
    EXPECT_EQ(reader.Parse(c.text), c.parsed);
    EXPECT_EQ(reader.LastError(), c.lastError);
    // Checked for failed cases too: a lookup after a failed parse must give an empty string, even
    // where the key could be read before the error.
    EXPECT_EQ(reader.GetValue(c.key), c.value);
    if (!c.parsed) {
        EXPECT_EQ(reader.TokenCount(), 0);
    }
}

using std::string_literals::operator""s;

// The failures fall into three kinds. Code -3 goes with text that ends too early, code -2 with a
// byte that can't stand where it does, and "Object expected" with text whose outermost value is no
// object. A lookup takes the first key, at any depth, whose value is a string or a bare word. It
// passes over objects and arrays and returns escapes as they were written. The "{]" after the NUL
// would fail if it were read.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderCaseTest,
    testing::Values(
        ReaderCase{"PadState", kReport, true, "", "PadState", "7"},
        ReaderCase{"Mnemonic", kReport, true, "", "Mnemonic", "CardIn"},
        ReaderCase{"DisplayMsg", kReport, true, "", "DisplayMsg", "Insert Card"},
        ReaderCase{"Number", R"({"PadState":12.5e3})", true, "", "PadState", "12.5e3"},
        ReaderCase{"BareWord", R"({"a":1,"PadState":true})", true, "", "PadState", "true"},
        ReaderCase{"Null", R"({"PadState":null})", true, "", "PadState", "null"},
        ReaderCase{"EscapesKeptRaw", R"({"M":"say \"hi\"\n\u00e9"})", true, "", "M",
                   R"(say \"hi\"\n\u00e9)"},
        ReaderCase{"HighBytesInString", "{\"M\":\"caf\xC3\xA9\"}", true, "", "M", "caf\xC3\xA9"},
        ReaderCase{"NestedFound", R"({"x":{"y":{"M":"deep"}}})", true, "", "M", "deep"},
        ReaderCase{"ObjectValueSkipped", R"({"M":{"a":1},"M":"later"})", true, "", "M", "later"},
        ReaderCase{"ArrayValueSkipped", R"({"M":["in"],"b":{"M":"nested"}})", true, "", "M",
                   "nested"},
        ReaderCase{"FirstKeyWins", R"({"M":"one","M":"two"})", true, "", "M", "one"},
        ReaderCase{"CaseSensitive", R"({"padstate":"1"})", true, "", "PadState", ""},
        ReaderCase{"MissingKey", kReport, true, "", "Absent", ""},
        ReaderCase{"PrefixOfKeyNotFound", R"({"PadStateX":"1"})", true, "", "PadState", ""},
        ReaderCase{"ValueNotTakenForKey", R"({"a":"PadState","b":"2"})", true, "", "PadState", ""},
        ReaderCase{"KeyWithoutValue", R"({"a":"1","M":})", true, "", "M", ""},
        ReaderCase{"UnquotedKeyNotFound", R"({M:"x"})", true, "", "M", ""},
        ReaderCase{"WordAfterObject", R"({"M":"x"} trailing)", true, "", "M", "x"},
        ReaderCase{"TailAfterNulIgnored", "{\"M\":\"x\"}\0{]"s, true, "", "M", "x"},
        ReaderCase{"NulEndsString", "{\"M\":\"x\0\"}"s, false, "Failed to parse JSON: -3\n", "M",
                   ""},
        ReaderCase{"EmptyText", "", false, "Object expected\n", "M", ""},
        ReaderCase{"Blanks", " \t\r\n", false, "Object expected\n", "M", ""},
        ReaderCase{"OuterArray", R"([{"M":"x"}])", false, "Object expected\n", "M", ""},
        ReaderCase{"OuterString", R"("M")", false, "Object expected\n", "M", ""},
        ReaderCase{"OuterPrimitive", "42", false, "Object expected\n", "M", ""},
        ReaderCase{"NotJson", "PIN OK", false, "Object expected\n", "M", ""},
        ReaderCase{"UnterminatedString", R"({"M":"x)", false, "Failed to parse JSON: -3\n", "M",
                   ""},
        ReaderCase{"UnclosedObject", R"({"M":"x")", false, "Failed to parse JSON: -3\n", "M", ""},
        ReaderCase{"BracketClosesObject", R"({"M":"x"])", false, "Failed to parse JSON: -2\n", "M",
                   ""},
        ReaderCase{"StrayClose", R"({"M":"x"}})", false, "Failed to parse JSON: -2\n", "M", ""},
        ReaderCase{"BadEscape", R"({"M":"\x"})", false, "Failed to parse JSON: -2\n", "M", ""},
        ReaderCase{"BadHexEscape", R"({"M":"\u12G4"})", false, "Failed to parse JSON: -2\n", "M",
                   ""},
        ReaderCase{"ControlByteInPrimitive", "{\"M\":tr\x01ue}", false,
                   "Failed to parse JSON: -2\n", "M", ""},
        ReaderCase{"DelByteInPrimitive", "{\"M\":tr\x7Fue}", false, "Failed to parse JSON: -2\n",
                   "M", ""},
        ReaderCase{"HighByteInPrimitive", "{\"M\":caf\xC3\xA9}", false,
                   "Failed to parse JSON: -2\n", "M", ""}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// The last brace is what closes the outer object, so each shorter prefix is unfinished. The empty
// one is reported differently because it holds no value at all.
TEST(JsonReaderTest, EveryPrefixOfAReportFailsCleanly) {
    const std::string report =
        R"({"PadState":"7","Mnemonic":"Pin\"Entry\u00e9","DisplayMsg":null,"N":{"x":[1,2]}})";
    CJsonReader reader;
    for (std::size_t length = 0; length < report.size(); ++length) {
        SCOPED_TRACE(report.substr(0, length));
        EXPECT_FALSE(reader.Parse(report.substr(0, length)));
        EXPECT_EQ(reader.LastError(),
                  length == 0 ? "Object expected\n" : "Failed to parse JSON: -3\n");
        // The longer prefixes hold the whole PadState pair, yet nothing may be returned from a
        // report that was cut short.
        EXPECT_EQ(reader.GetValue("PadState"), "");
    }
    // The same reader takes the full text after all those failures, so a failed parse must leave
    // nothing behind that spoils the next.
    EXPECT_TRUE(reader.Parse(report));
    EXPECT_EQ(reader.GetValue("Mnemonic"), R"(Pin\"Entry\u00e9)");
    EXPECT_EQ(reader.GetValue("x"), "");  // its value is an array
}

TEST(JsonReaderTest, TokensFollowTheTokenizingScheme) {
    CJsonReader reader;
    ASSERT_TRUE(reader.Parse(R"({"a": [1, "b"], "c" : {}})"));
    struct Expected {
        int type, start, end, size;
    };
    // The types are 1 for an object, 2 for an array, 3 for a string and 4 for a bare value. The
    // end is one past the last byte, and a string's range leaves out its quotes: the first key is
    // the single byte from 2 to 3. An object's size counts its keys, an array's its elements, and
    // a key has size 1 for its value.
    const Expected expected[] = {{1, 0, 25, 2},  {3, 2, 3, 1},   {2, 6, 14, 2}, {4, 7, 8, 0},
                                 {3, 11, 12, 0}, {3, 17, 18, 1}, {1, 22, 24, 0}};
    ASSERT_EQ(reader.TokenCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const CJsonToken& t = reader.Tokens()[i];
        EXPECT_EQ(t.type, expected[i].type);
        EXPECT_EQ(t.start, expected[i].start);
        EXPECT_EQ(t.end, expected[i].end);
        EXPECT_EQ(t.size, expected[i].size);
    }
    // A second parse releases the first one's tokens.
    EXPECT_FALSE(reader.Parse("[]"));
    EXPECT_EQ(reader.GetValue("a"), "");
}

// Texts far beyond a report's size, in the shapes a misbehaving server could send: each is
// read in one scan (a scan back per bracket or comma would take minutes on these), with the
// tokens, the parents' sizes and the failures of the scheme.
TEST(JsonReaderTest, LargeShapesAreReadByTheScheme) {
    constexpr int kMany = 100'000;
    std::string keys = "{";
    for (int i = 0; i < kMany; ++i) keys += R"("a":1,)";
    keys += R"("PadState":"7"})";
    CJsonReader reader;
    ASSERT_TRUE(reader.Parse(keys));
    // Each of the 100,000 pairs gives two tokens. The outer object, the PadState key and its value
    // add three.
    EXPECT_EQ(reader.TokenCount(), 2 * kMany + 3);
    // The size counts keys and not tokens: 100,000 times "a" and one PadState.
    EXPECT_EQ(reader.Tokens()[0].size, kMany + 1);
    EXPECT_EQ(reader.GetValue("PadState"), "7");

    std::string arrays = R"({"a":[)";
    // The first element goes in without a comma, and the outer array is left open so that the
    // texts below can end it in different ways.
    for (int i = 0; i < kMany; ++i) arrays += i == 0 ? "[]" : ",[]";
    ASSERT_TRUE(reader.Parse(arrays + R"(],"PadState":"8"})"));
    // One token for each empty array, and five for the outer object, the key "a", the array around
    // them, PadState and its value. Token 2 is that surrounding array, after the object and its
    // key.
    EXPECT_EQ(reader.TokenCount(), kMany + 5);
    EXPECT_EQ(reader.Tokens()[2].size, kMany);
    EXPECT_EQ(reader.GetValue("PadState"), "8");
    // The brace arrives while the outer array is still open. This is a wrong bracket and not a
    // missing end, so the code is -2.
    EXPECT_FALSE(reader.Parse(arrays + "}}"));
    EXPECT_EQ(reader.LastError(), "Failed to parse JSON: -2\n");

    // At this depth a reader that called itself for each bracket could run out of stack.
    constexpr std::size_t kDeep = 1'000'000;
    const std::string open = R"({"a":)" + std::string(kDeep, '[');
    ASSERT_TRUE(reader.Parse(open + std::string(kDeep, ']') + R"(,"PadState":"9"})"));
    // A million arrays and four more tokens: the object, the key "a", PadState and its value.
    EXPECT_EQ(reader.TokenCount(), static_cast<int>(kDeep) + 4);
    // Token 2 is the outermost array, and the last of the closing brackets must be matched to it.
    // Its end therefore lies after all the opening text and a million closing brackets.
    EXPECT_EQ(reader.Tokens()[2].end, static_cast<int>(open.size() + kDeep));
    EXPECT_EQ(reader.GetValue("PadState"), "9");
    // One closing bracket is missing, so the brace meets the outermost array and fails with -2.
    // The same text without the brace simply ends too early, which gives -3 below.
    EXPECT_FALSE(reader.Parse(open + std::string(kDeep - 1, ']') + "}"));
    EXPECT_EQ(reader.LastError(), "Failed to parse JSON: -2\n");
    EXPECT_FALSE(reader.Parse(open + std::string(kDeep - 1, ']')));
    EXPECT_EQ(reader.LastError(), "Failed to parse JSON: -3\n");
}

}  // namespace
