/*
 * Turns suite results into JUnit XML and merges several such reports into one. The tests search
 * the XML for fragments rather than compare it whole, so they pin counts, names, escaping and
 * order but leave the layout free. The merge takes pairs of file name and text, and the name
 * appears in the error when a text cannot be used.
 */
#include <gtest/gtest.h>

#include "platform/TextEncoding.h"
#include "runner/JUnitReport.h"

namespace {

TEST(JUnitReportTest, CountsFailuresAndErrorsPerSuite) {
    // One step passes, one has a failed check and one has an error text, so failures and errors
    // are counted apart. The suite's time is the sum of its steps: 0.5 + 0.25 + 0 = 0.750.
    SuiteResult suite{"sale",
                      {{"1: press Begin Ticket", 0.5, {}, "", {}, 0},
                       {"2: expect", 0.25, {"CmdStatus: expected \"Approved\""}, "", {}, 0},
                       {"3: press Authorization", 0, {}, "control could not load", {}, 0}}};
    const std::string xml = JUnitXml({suite});
    EXPECT_NE(xml.find("<testsuites tests=\"3\" failures=\"1\" errors=\"1\">"), std::string::npos)
        << xml;
    EXPECT_NE(
        xml.find(
            "<testsuite name=\"sale\" tests=\"3\" failures=\"1\" errors=\"1\" time=\"0.750\">"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<failure message=\"CmdStatus: expected &quot;Approved&quot;\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<error message=\"control could not load\""), std::string::npos);
}

// The slices of a sharded run merge into one report whose totals are the slices' sums.
TEST(JUnitReportTest, MergedReportsKeepEverySuiteAndAddUpTheirTotals) {
    const SuiteResult sale{"sale", {{"1: press", 0.5, {}, "", {}, 0}}};
    const SuiteResult voids{"void", {{"1: expect", 0.25, {"CmdStatus"}, "", {}, 0}}};
    const SuiteResult batch{"batch", {{"1: press", 0, {}, "no reply", {}, 0}}};
    // A lone testsuite as the root is accepted too. It holds no test cases, so its counts can come
    // from its attributes alone.
    const std::string single =
        "<testsuite name=\"other\" tests=\"2\" failures=\"0\" errors=\"1\"/>";
    std::string error;
    // The sums are 1 + 1 + 1 + 2 = 5 tests, one failure from void, and two errors from batch and
    // other; the report without suites adds nothing.
    const auto merged = MergeJUnitXml({{"a.xml", JUnitXml({sale, voids})},
                                       {"b.xml", JUnitXml({})},
                                       {"c.xml", JUnitXml({batch})},
                                       {"d.xml", single}},
                                      error);
    ASSERT_TRUE(merged) << error;
    EXPECT_NE(merged->find("<testsuites tests=\"5\" failures=\"1\" errors=\"2\">"),
              std::string::npos)
        << *merged;
    const std::size_t at[] = {merged->find("name=\"sale\""), merged->find("name=\"void\""),
                              merged->find("name=\"batch\""), merged->find("name=\"other\"")};
    for (std::size_t i = 0; i < 4; ++i) {
        // A name not found gives npos, the largest size_t, which would pass the order check below
        // if it were not ruled out first.
        ASSERT_NE(at[i], std::string::npos) << i;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]);
        }
    }
    EXPECT_NE(merged->find("<failure message=\"CmdStatus\">"), std::string::npos);

    // An unclosed root, a foreign root and an empty text each fail the merge, though the first
    // report is good. Finding the file name at position 0 means the message starts with it.
    for (const std::string bad : {"<testsuites>", "<html/>", ""}) {
        EXPECT_FALSE(MergeJUnitXml({{"a.xml", JUnitXml({sale})}, {"bad.xml", bad}}, error));
        EXPECT_EQ(error.rfind("bad.xml ", 0), 0u) << error;
    }
}

// A report is UTF-8 on disk whatever the process's code page: "Café" given in the process's text
// (the one byte E9 in the ANSI code page 1252 of the Windows tests) is written as C3 A9, and
// merged reports keep it.
TEST(JUnitReportTest, TextsOfTheProcessAreWrittenInUtf8) {
    std::string cafe;
    // The name starts as UTF-8 and is turned into the process's own encoding, so the report has to
    // convert it back.
    platform::AppendUtf8AsProcessText(cafe, "Caf\xC3\xA9");
    const SuiteResult suite{cafe, {{"1: expect", 0, {"TextResponse: \"" + cafe + "\""}, "", {}, 0}}};
    const std::string xml = JUnitXml({suite});
    EXPECT_NE(xml.find("<testsuite name=\"Caf\xC3\xA9\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<failure message=\"TextResponse: &quot;Caf\xC3\xA9&quot;\">"),
              std::string::npos)
        << xml;
    std::string error;
    // The same report goes in twice: suites of equal name must both stay, and the search from
    // first + 1 finds the second.
    const auto merged = MergeJUnitXml({{"a.xml", xml}, {"b.xml", xml}}, error);
    ASSERT_TRUE(merged) << error;
    const std::size_t first = merged->find("<testsuite name=\"Caf\xC3\xA9\"");
    ASSERT_NE(first, std::string::npos) << *merged;
    EXPECT_NE(merged->find("<testsuite name=\"Caf\xC3\xA9\"", first + 1), std::string::npos);
}

}  // namespace
