/*
 * Compares two replies element by element and checks the count and the wording of the differences,
 * then how the set of volatile elements changes the result.
 */
#include <gtest/gtest.h>

#include <set>

#include "runner/GoldenDiff.h"

namespace {

TEST(GoldenDiffTest, ReportsChangedValuesAndIgnoresVolatileOnes) {
    const std::string golden =
        "<RStream><CmdResponse><CmdStatus>Approved</CmdStatus></CmdResponse>"
        "<TranResponse><AuthCode>A1B2C3</AuthCode><Purchase>1.00</Purchase>"
        "<Line1>AUTH A1B2C3 12/15/2026 10:00:01</Line1><Line1>x</Line1></TranResponse></RStream>";
    const std::string actual =
        "<RStream><CmdResponse><CmdStatus>Declined</CmdStatus></CmdResponse>"
        "<TranResponse><AuthCode>Z9Y8X7</AuthCode><Purchase>1.00</Purchase>"
        "<Line1>AUTH Z9Y8X7 12/16/2026 11:30:00</Line1><Extra>e</Extra></TranResponse></RStream>";
    const auto differences = CompareDocuments(golden, actual, DefaultVolatileElements());
    // AuthCode differs but is volatile, and its value, the date and the time are also overlooked
    // inside the first Line1.
    ASSERT_EQ(differences.size(), 3u) << DescribeDifferences(differences);
    EXPECT_EQ(DescribeDifferences(differences),
              "RStream/CmdResponse/CmdStatus: expected \"Approved\", got \"Declined\"\n"
              "RStream/TranResponse/Line1[2]: expected \"x\", got \"(missing)\"\n"
              "RStream/TranResponse/Extra: expected \"(missing)\", got \"e\"\n");

    std::set<std::string> narrowed = DefaultVolatileElements();
    narrowed.erase("AuthCode");
    // With AuthCode no longer volatile, its own element and the code inside Line1 count too: 3 + 2
    // = 5.
    EXPECT_EQ(CompareDocuments(golden, actual, narrowed).size(), 5u);
    // Text that is no XML still equals itself.
    EXPECT_TRUE(CompareDocuments("not xml", "not xml", narrowed).empty());
    EXPECT_EQ(CompareDocuments("", "<RStream/>", narrowed).size(), 1u);
}

}  // namespace
