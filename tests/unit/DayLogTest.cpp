// Day files read back as the trace log's own record writer puts them on disk, and every way a
// file may fail to be one: each refused whole, with the line that breaks it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daylog/DayLog.h"
#include "log/TraceFile.h"

namespace {

// A file whose bytes are kept as they are written.
class MemoryFile : public ITraceFile {
public:
    explicit MemoryFile(std::string& bytes) : m_bytes(bytes) {}
    bool Write(std::string_view bytes) override {
        m_bytes.append(bytes);
        return true;
    }

private:
    std::string& m_bytes;
};

// The day file's bytes for these logged lines, written by the console's own record writer.
std::string DayFileOf(const std::vector<std::string>& lines) {
    std::string bytes;
    MemoryFile file(bytes);
    CTraceRecordBlock block;
    for (const std::string& line : lines) block.Add(line, CTraceRecordBlock::Kind::Day);
    EXPECT_TRUE(block.WriteTo(file));
    return bytes;
}

// Requests as the console composes them: CR LF line ends.
const std::string kBegin =
    "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n"
    "\t\t<Directive>BeginTicket</Directive>\r\n\t</Transaction>\r\n</TStream>\r\n";
const std::string kSummary =
    "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>BatchSummary</TranCode>"
    "\r\n\t</Admin>\r\n</TStream>\r\n";
const std::string kClose =
    "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>BatchClose</TranCode>"
    "\r\n\t</Admin>\r\n</TStream>\r\n";
const std::string kReply = "<RStream>\r\n\t<CmdStatus>Success</CmdStatus>\r\n</RStream>\r\n";

// A run as the console logs it: its start-up line, a command, a batch close's two requests
// under one trace number, a note of lost records, and a reply that is no XML at all.
const std::vector<std::string> kRun = {
    "[09:00:00]Startup EMVTillbridgeClient 1.00",
    "[09:00:01]TRACE DATA:00000001\n" + kBegin,
    "[09:00:01]\n" + kReply,
    "[09:00:02]TRACE DATA:00000002\n" + kSummary,
    "[09:00:02]\n" + kReply,
    "[09:00:02]TRACE LOG: 1 record(s) could not be written",
    "[09:00:03]TRACE DATA:00000002\n" + kClose,
    "[09:00:03]\nnot xml",
};

TEST(DayLog, ReadsTheExchangesTheConsoleWroteByteForByte) {
    daylog::ReadError error;
    const auto exchanges = daylog::ReadExchanges({{"USA.log", DayFileOf(kRun)}}, error);
    ASSERT_TRUE(exchanges) << error.Describe();
    ASSERT_EQ(exchanges->size(), 3u);
    const daylog::Exchange& begin = (*exchanges)[0];
    EXPECT_EQ(begin.trace, "00000001");
    EXPECT_EQ(begin.request, kBegin);
    EXPECT_EQ(begin.reply, kReply);
    // Lines count as the file has them: the start-up record and its separator come first, and
    // the request (a line for its trace number, six of its own) is followed by an empty line
    // and the separator.
    EXPECT_EQ(begin.requestLine, 3);
    EXPECT_EQ(begin.replyLine, 12);
    EXPECT_EQ((*exchanges)[1].request, kSummary);
    EXPECT_EQ((*exchanges)[2].trace, "00000002");
    EXPECT_EQ((*exchanges)[2].request, kClose);
    EXPECT_EQ((*exchanges)[2].reply, "not xml");
    // Blank lines after the last record hold nothing.
    EXPECT_EQ(daylog::ReadExchanges({{"USA.log", DayFileOf(kRun) + "\r\n\r\n"}}, error)->size(),
              3u)
        << error.Describe();
}

TEST(DayLog, AReplyMayBeInTheNextDaysFile) {
    daylog::ReadError error;
    const auto exchanges = daylog::ReadExchanges(
        {{"USA12312026.log", DayFileOf({"[23:59:59]TRACE DATA:00000007\n" + kBegin})},
         {"USA01012027.log", DayFileOf({"[00:00:01]\n" + kReply})}},
        error);
    ASSERT_TRUE(exchanges) << error.Describe();
    ASSERT_EQ(exchanges->size(), 1u);
    EXPECT_EQ((*exchanges)[0].file, 0u);
    EXPECT_EQ((*exchanges)[0].reply, kReply);

    EXPECT_FALSE(daylog::ReadExchanges(
        {{"USA12312026.log", DayFileOf({"[23:59:59]TRACE DATA:00000007\n" + kBegin})}}, error));
    EXPECT_EQ(error.Describe(),
              "USA12312026.log:1: a request without its reply: the log ends after it");
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string Utf16(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += {c, '\0'};
    return wide;
}

struct BadCase {
    const char* name;
    std::string bytes;
    int line;
    const char* message;  // the start of the reason
};

const std::string kGood = DayFileOf(kRun);

const BadCase kBad[] = {
    {"Utf16WithItsMark", Utf16(kGood), 1, "the file is UTF-16"},
    {"Utf16WithoutAMark", Utf16(kGood).substr(2), 1, "a NUL byte"},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + kGood, 1, "the file is UTF-8 with a byte order mark"},
    {"NulByteInAReply", Replace(kGood, "not xml", std::string("not\0xml", 7)), 45, "a NUL byte"},
    // Converted to LF line ends (the request's own CR LF become CR LF on disk, the rest LF).
    {"LfLineEnds", Replace(Replace(kGood, "\r\n", "\n"), "\r\n", "\n"), 1,
     "a line feed without its CR"},
    // Converted there and back: every line end is one CR LF, the request's own lost its CR.
    {"CrLfWhereTextModeKeepsCrCrLf", Replace(kGood, "\r\r\n", "\r\n"), 4,
     "the request's line ends in CR LF on disk where the console's text mode stores CR CR LF"},
    {"RecordWithoutItsTime", Replace(kGood, "[09:00:02]TRACE LOG", "TRACE LOG"), 33,
     "a record without its [HH:MM:SS] time"},
    {"TraceNumberCutShort", Replace(kGood, "TRACE DATA:00000001", "TRACE DATA:0001"), 3,
     "a broken record: TRACE DATA: is not followed by eight digits"},
    {"FileEndsInsideARecord", kGood.substr(0, kGood.size() - 12), 44,
     "a record without its separator line"},
    {"RequestWithoutItsReply", DayFileOf({kRun[1], kRun[3], kRun[4]}), 1,
     "a request without its reply: the next record (line 10) is another request"},
    {"ReplyWithoutItsRequest", DayFileOf({kRun[0], kRun[2]}), 3, "a reply without its request"},
};

class DayLogRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(DayLogRefuses, TheFileWholeWithTheLineThatBreaksIt) {
    const BadCase& c = GetParam();
    daylog::ReadError error;
    EXPECT_FALSE(daylog::ReadExchanges({{"day.log", c.bytes}}, error));
    EXPECT_EQ(error.file, "day.log");
    EXPECT_EQ(error.line, c.line) << error.message;
    EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << error.message;
}

INSTANTIATE_TEST_SUITE_P(Table, DayLogRefuses, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
