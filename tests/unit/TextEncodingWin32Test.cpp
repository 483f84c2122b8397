// The console's 8-bit text on Windows is the ANSI code page; the XML it reads and writes is
// UTF-8. These tests run in a process whose code page is 1252 (the Wine prefix's, en-US), where
// "é" is the one byte E9 and UTF-8's two bytes C3 A9 are two letters.

#include <gtest/gtest.h>
#include <windows.h>
// The console's IDOK and IDCANCEL (window/ControlIds.h) are constants of the same values; the
// window port's GetDlgItemText is its own, not the system's macro.
#undef IDOK
#undef IDCANCEL
#undef GetDlgItemText

#include <chrono>
#include <filesystem>
#include <string>

#include "ControlBridgeFixture.h"
#include "TempDir.h"
#include "log/TraceLog.h"
#include "platform/TextEncoding.h"
#include "reply/ReplyFields.h"
#include "reply/XmlReader.h"
#include "xml/Document.h"
#include "xml/Writer.h"

namespace {

using namespace std::chrono_literals;

struct ConversionCase {
    const char* name;
    std::string ansi;
    std::string utf8;
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

class TextEncodingWin32Test : public testing::TestWithParam<ConversionCase> {};

TEST_P(TextEncodingWin32Test, AnsiTextToUtf8AndBack) {
    ASSERT_EQ(::GetACP(), 1252u) << "the cases are the bytes of code page 1252";
    ASSERT_FALSE(platform::ProcessTextIsUtf8());
    const ConversionCase& c = GetParam();
    std::string buffer;
    EXPECT_EQ(platform::ProcessTextToUtf8(c.ansi, buffer), c.utf8);
    std::string back = "before ";
    platform::AppendUtf8AsProcessText(back, c.utf8);
    EXPECT_EQ(back, "before " + c.ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEncodingWin32Test,
    testing::Values(ConversionCase{"Ascii", "<RStream>\r\n</RStream>", "<RStream>\r\n</RStream>"},
                    ConversionCase{"Accents", "Caf\xE9 cr\xE8me", "Caf\xC3\xA9 cr\xC3\xA8me"},
                    ConversionCase{"EuroYumlAndNul", std::string("\x80\0\xFF", 3),
                                   std::string("\xE2\x82\xAC\0\xC3\xBF", 6)},
                    ConversionCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

// A control's reply holding "é" (a BSTR, converted to the ANSI code page by the console) is
// read as one document, and its fields get the code page's bytes; a character the code page
// cannot hold comes back as the conversion's default character, the reply still read.
TEST_F(ControlBridgeTest, AReplyWithAccentsFillsTheFieldsWithTheAnsiBytes) {
    TempDir dir;
    std::filesystem::create_directory(kTraceLogDirectory);
    CTraceLog log;
    const std::string scripted =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
        "\t\t<CmdStatus>Approved</CmdStatus>\r\n"
        "\t\t<TextResponse>Approuv\xE9 \x80 5 - Caf\xE9 du Nord</TextResponse>\r\n"
        "\t</CmdResponse>\r\n\t<TranResponse>\r\n"
        "\t\t<RefNo>&#x4E2D;1</RefNo>\r\n\t\t<AuthCode>&#xE9;A</AuthCode>\r\n"
        "\t</TranResponse>\r\n</RStream>\r\n";
    control.PushReply(scripted);
    const std::string request = "<TStream><Greeting>Caf\xE9</Greeting></TStream>";
    const std::string reply = Run(request);
    EXPECT_EQ(control.LastRequest(), request);
    ASSERT_EQ(reply, scripted);
    EXPECT_TRUE(InterpretReply(window, log, reply));
    EXPECT_EQ(window.GetDlgItemText(IDC_TEXT_RESPONSE), "Approuv\xE9 \x80 5 - Caf\xE9 du Nord");
    EXPECT_EQ(window.GetDlgItemText(IDC_REFERENCE_NO), "?1");
    EXPECT_EQ(window.GetDlgItemText(IDC_AUTH_CODE), "\xE9" "A");
    log.Shutdown(10s);
}

// Where a text of the code page stops being XML: the line and the column count characters,
// the offset the text's own bytes, as they would in UTF-8.
TEST(XmlAnsiTextTest, AParseErrorIsPlacedInTheTextAsGiven) {
    const std::string text = "<R>\r\n\xE9\xE9 <</R>";
    xml::Problem problem;
    EXPECT_FALSE(xml::CheckWellFormed(text, &problem));
    EXPECT_EQ(problem.line, 2);
    EXPECT_EQ(problem.column, 5);
    EXPECT_EQ(problem.offset, text.find("<<") + 1);
    CXmlReader reader;
    EXPECT_FALSE(reader.Load(text));
    EXPECT_EQ(reader.GetErrorText(), "XML Parse Error at line#:2\r\nnot well-formed (invalid token)");
}

// What the writer writes is UTF-8 on disk, names and texts given in the code page; the leaf
// reads it back into the code page's bytes.
TEST(XmlAnsiTextTest, TheWriterWritesUtf8AndTheDocumentReadsItBack) {
    xml::Writer out;
    out.Start("testsuite");
    out.Attribute("name", "Caf\xE9");
    out.Start("failure");
    out.Text("cr\xE8me \x80");
    out.End();
    out.End();
    const std::string written = out.Take();
    EXPECT_EQ(written,
              "<testsuite name=\"Caf\xC3\xA9\"><failure>cr\xC3\xA8me \xE2\x82\xAC</failure>"
              "</testsuite>");
    xml::Document document;
    ASSERT_TRUE(document.Parse(written, nullptr, xml::Blanks::Drop, xml::Input::Utf8));
    EXPECT_EQ(document.Attribute(0, "name").value_or(""), "Caf\xE9");
    EXPECT_EQ(document.Text(1), "cr\xE8me \x80");
}

}  // namespace
