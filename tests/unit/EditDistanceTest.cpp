/*
 * Runs a table of word pairs through the edit distance function and checks the count in both
 * argument orders, with letter case either counted or ignored.
 */
#include <gtest/gtest.h>

#include "editdistance/EditDistance.h"

namespace {

using editdistance::Case;

struct DistanceCase {
    const char* a;
    const char* b;
    Case letters;
    std::size_t distance;
};

TEST(EditDistanceTest, CountsTheFewestEditsEitherWay) {
    const DistanceCase kCases[] = {
        {"", "", Case::Sensitive, 0},
        {"", "abc", Case::Sensitive, 3},
        {"abc", "abc", Case::Sensitive, 0},
        {"kitten", "sitting", Case::Sensitive, 3},
        {"flaw", "lawn", Case::Sensitive, 2},
        {"ab", "ba", Case::Sensitive, 2},  // a swap is two edits
        {"Authorisation", "Authorization", Case::Sensitive, 1},
        {"NEXT", "next", Case::Sensitive, 4},
        {"NEXT", "next", Case::Ignored, 0},
        {"LineItem", "lineitm", Case::Ignored, 1},
        {"\xC3\x84", "\xC3\xA4", Case::Ignored, 1},  // bytes beyond ASCII keep their case
    };
    for (const DistanceCase& c : kCases) {
        EXPECT_EQ(editdistance::Distance(c.a, c.b, c.letters), c.distance) << c.a << " / " << c.b;
        // With the arguments exchanged, insertions become deletions, so the count has to stay the
        // same: flaw to lawn drops the f and adds an n, and the way back also takes two.
        EXPECT_EQ(editdistance::Distance(c.b, c.a, c.letters), c.distance) << c.b << " / " << c.a;
    }
}

}  // namespace
