// The day-log check of a lane against day files the console's own logger wrote: one table of
// logs that hold or lose what a lane exchanged, then checks that follow one another.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "TempDir.h"
#include "log/TraceLog.h"
#include "runner/DayLogCheck.h"

namespace {

LocalTime Noon() { return {2026, 12, 15, 12, 0, 0}; }

// Day records as the console writes them: "T<n> <request>" a request under trace number n,
// "R <reply>" a reply; anything else is logged as it stands.
void Write(const std::vector<std::string>& records) {
    CTraceLog log(Noon);
    for (const std::string& record : records) {
        if (record.size() > 1 && record[0] == 'T' &&
            std::isdigit(static_cast<unsigned char>(record[1]))) {
            const std::size_t gap = record.find(' ');
            log.Log("%s%08d\n%s", "TRACE DATA:", std::stoi(record.substr(1, gap - 1)),
                    record.substr(gap + 1).c_str());
        } else if (record.rfind("R ", 0) == 0) {
            log.Log("\n%s", record.substr(2).c_str());
        } else {
            log.Log("%s", record.c_str());
        }
    }
    ASSERT_TRUE(log.Shutdown(std::chrono::seconds(5)));
}

struct Exchanged {
    int command;
    long trace;  // the number the console logged the request under
    std::string request;
    std::string reply;
};

void AddAll(DayLogCheck& check, const std::vector<Exchanged>& exchanges) {
    for (const Exchanged& e : exchanges) {
        check.Add(e.command, e.trace, "press " + std::to_string(e.command), e.request, e.reply);
    }
}

struct DayLogCase {
    const char* name;
    std::vector<std::string> records;
    std::vector<Exchanged> exchanges;
    std::vector<std::string> failures;
    friend void PrintTo(const DayLogCase& c, std::ostream* os) { *os << c.name; }
};

const DayLogCase kCases[] = {
    {"AllThere",
     {"T1 <A/>", "R <a/>", "T2 <B/>", "R <b/>"},
     {{1, 1, "<A/>", "<a/>"}, {2, 2, "<B/>", "<b/>"}},
     {}},
    {"ABatchCloseLogsBothRequestsUnderOneNumber",
     {"T4 <S/>", "R <s/>", "T4 <C/>", "R <c/>"},
     {{1, 4, "<S/>", "<s/>"}, {1, 4, "<C/>", "<c/>"}},
     {}},
    {"AnotherLanesRecordsBetween",
     {"T1 <A/>", "T1 <X/>", "R <x/>", "receipt line", "R <a/>"},
     {{1, 1, "<A/>", "<a/>"}},
     {}},
    {"AnotherLaneSentTheSameRequestFirst",
     {"T1 <A/>", "R <a/>", "T9 <C/>", "R <c/>", "T2 <C/>", "R <c/>"},
     {{1, 1, "<A/>", "<a/>"}, {2, 2, "<C/>", "<c/>"}},
     {}},
    {"AnotherLaneSentTheSameRequestFirstAtTheFirstPress",
     {"T9 <A/>", "R <a/>", "T1 <A/>", "R <a/>", "T2 <B/>", "R <b/>"},
     {{1, 1, "<A/>", "<a/>"}, {2, 2, "<B/>", "<b/>"}},
     {}},
    {"TextAsTheLogStoresIt",
     {"T1 <A>\nTranType=Administrative;kept</A>", "R "},
     {{1, 1, "<A>\nTranType=Administrative;kept</A>", ""}},
     {}},
    {"ReplyMissing",
     {"T1 <A/>"},
     {{1, 1, "<A/>", "<a/>"}},
     {"press 1: its reply is not in the day log"}},
    {"RequestMissing",
     {"R <a/>"},
     {{1, 1, "<A/>", "<a/>"}},
     {"press 1: its request is not in the day log"}},
    // The log holds a request under a number other than the console's.
    {"LoggedUnderAnotherNumber",
     {"T1 <A/>", "R <a/>", "T3 <B/>", "R <b/>"},
     {{1, 1, "<A/>", "<a/>"}, {2, 2, "<B/>", "<b/>"}},
     {"press 2: trace number 00000003 where 00000002 was due"}},
    // The console's own numbers: one skipped, then one command under the last one's.
    {"ANumberSkipped",
     {"T1 <A/>", "R <a/>", "T3 <B/>", "R <b/>"},
     {{1, 1, "<A/>", "<a/>"}, {2, 3, "<B/>", "<b/>"}},
     {"press 2: trace number 00000003 where 00000002 was due"}},
    {"TwoCommandsUnderOneNumber",
     {"T1 <A/>", "R <a/>", "T1 <B/>", "R <b/>"},
     {{1, 1, "<A/>", "<a/>"}, {2, 1, "<B/>", "<b/>"}},
     {"press 2: trace number 00000001 where 00000002 was due"}},
    {"RepliesInTheWrongOrder",
     {"T1 <A/>", "T2 <B/>", "R <b/>", "R <a/>"},
     {{1, 1, "<A/>", "<a/>"}, {2, 2, "<B/>", "<b/>"}},
     {"press 2: its request is not in the day log"}},
    {"RecordsLost",
     {"T1 <A/>", "R <a/>", "TRACE LOG: 2 record(s) could not be written"},
     {{1, 1, "<A/>", "<a/>"}},
     {"the day log says: TRACE LOG: 2 record(s) could not be written"}},
};

class DayLogCheckTest : public testing::TestWithParam<DayLogCase> {
protected:
    DayLogCheckTest() { std::filesystem::create_directory(kTraceLogDirectory); }
    TempDir dir;
};

TEST_P(DayLogCheckTest, FindsWhatTheLaneExchangedOrSaysWhatIsNot) {
    const DayLogCase& c = GetParam();
    Write({"T7 <Before/>", "R <before/>"});  // not this lane's
    DayLogCheck check;
    Write(c.records);
    AddAll(check, c.exchanges);
    EXPECT_EQ(check.Check(true), c.failures);
}

INSTANTIATE_TEST_SUITE_P(Table, DayLogCheckTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DayLogCheckSequence, EachCheckGoesOnFromTheLastAndATryThatIsNotTheLastChangesNothing) {
    TempDir dir;
    std::filesystem::create_directory(kTraceLogDirectory);
    DayLogCheck check;
    Write({"T1 <A/>", "R <a/>"});
    AddAll(check, {{1, 1, "<A/>", "<a/>"}});
    EXPECT_TRUE(check.Check(true).empty());

    // The writer has not caught up yet: tried again once it has.
    AddAll(check, {{2, 2, "<B/>", "<b/>"}});
    Write({"T2 <B/>"});
    EXPECT_EQ(check.Check(false),
              std::vector<std::string>{"press 2: its reply is not in the day log"});
    Write({"R <b/>"});
    EXPECT_TRUE(check.Check(false).empty());

    // The numbering goes on from the checks before; records checked already are not read again.
    AddAll(check, {{3, 4, "<A/>", "<a/>"}});
    Write({"T4 <A/>", "R <a/>"});
    EXPECT_EQ(check.Check(true),
              std::vector<std::string>{"press 3: trace number 00000004 where 00000003 was due"});
}

}  // namespace
