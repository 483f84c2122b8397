#include <gtest/gtest.h>

#include "runner/JUnitReport.h"

namespace {

TEST(JUnitReportTest, CountsFailuresAndErrorsPerSuite) {
    SuiteResult suite{"sale",
                      {{"1: press Begin Ticket", 0.5, {}, ""},
                       {"2: expect", 0.25, {"CmdStatus: expected \"Approved\""}, ""},
                       {"3: press Authorization", 0, {}, "control could not load"}}};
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

}  // namespace
