// The line diff the history marks an exchange with: one case per line, then random texts
// against the length of their longest common subsequence, and the fall-back beyond the limit.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "history/LineDiff.h"

namespace {

// Each character counts as one line, kept as a view into the caller's text. That text must
// therefore outlive the returned vector, which holds for the literals and local strings used here.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < text.size(); ++i) lines.push_back(text.substr(i, 1));
    return lines;
}

// "=a -b +c": each line of the diff with its mark, and checks that the diff is both texts.
std::string Describe(const std::vector<DiffLine>& diff, const std::vector<std::string_view>& a,
                     const std::vector<std::string_view>& b) {
    std::string out;
    std::vector<std::string_view> before, after;
    for (const DiffLine& line : diff) {
        if (!out.empty()) out += ' ';
        switch (line.mark) {
            case DiffMark::Same:
                // at() checks both indexes before the plain [] accesses below use them.
                EXPECT_EQ(a.at(line.before), b.at(line.after));
                before.push_back(a[line.before]);
                after.push_back(b[line.after]);
                out += "=" + std::string(a[line.before]);
                break;
            case DiffMark::Removed:
                EXPECT_EQ(line.after, kNoLine);
                before.push_back(a.at(line.before));
                out += "-" + std::string(a[line.before]);
                break;
            case DiffMark::Added:
                EXPECT_EQ(line.before, kNoLine);
                after.push_back(b.at(line.after));
                out += "+" + std::string(b[line.after]);
                break;
        }
    }
    // Same and Removed lines in order must give back the first text, Same and Added lines the
    // second. A line dropped, repeated or out of order fails here even when the marks look
    // plausible.
    EXPECT_EQ(before, a);
    EXPECT_EQ(after, b);
    return out;
}

struct DiffCase {
    const char* name;
    const char* before;  // one character per line
    const char* after;
    const char* diff;
};

class LineDiffTest : public testing::TestWithParam<DiffCase> {};

TEST_P(LineDiffTest, MarksEachLine) {
    const auto a = Split(GetParam().before), b = Split(GetParam().after);
    EXPECT_EQ(Describe(DiffLines(a, b), a, b), GetParam().diff);
}

// Inside one change the removals come before the additions: "abcd" to "axyd" gives -b -c +x +y,
// not -b +x -c +y. Moving a from the front to the end keeps b, c and d and costs one removal and
// one addition.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineDiffTest,
    testing::Values(DiffCase{"Equal", "abc", "abc", "=a =b =c"},
                    DiffCase{"Insert", "ac", "abc", "=a +b =c"},
                    DiffCase{"InsertAtBothEnds", "b", "abc", "+a =b +c"},
                    DiffCase{"Delete", "abc", "ac", "=a -b =c"},
                    DiffCase{"Change", "abc", "axc", "=a -b +x =c"},
                    DiffCase{"ChangeOfSeveralRemovedFirst", "abcd", "axyd", "=a -b -c +x +y =d"},
                    DiffCase{"BothEmpty", "", "", ""}, DiffCase{"BeforeEmpty", "", "ab", "+a +b"},
                    DiffCase{"AfterEmpty", "ab", "", "-a -b"},
                    DiffCase{"NothingShared", "ab", "xy", "-a -b +x +y"},
                    DiffCase{"MoveCostsTwo", "abcd", "bcda", "-a =b =c =d +a"}),
    [](const auto& info) { return info.param.name; });

// t[i][j] is the length for a from i on and b from j on, filled from the ends backwards so the
// entries it reads are ready. The extra row and column stay 0 for an exhausted text. For "ab" and
// "b", t[1][0] is 1 and t[0][0] takes it over.
std::size_t Lcs(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
        }
    }
    return t[0][0];
}

TEST(LineDiffRandomTest, KeepsALongestCommonSubsequence) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20261216);
    for (int round = 0; round < 500; ++round) {
        std::string x, y;
        // Lengths run from 0 to 29, so a text may be empty. With only four letters, lines repeat
        // often and several longest subsequences can exist, which is why only the length is
        // compared.
        const int n = static_cast<int>(random() % 30), m = static_cast<int>(random() % 30);
        for (int i = 0; i < n; ++i) x += static_cast<char>('a' + random() % 4);
        for (int i = 0; i < m; ++i) y += static_cast<char>('a' + random() % 4);
        const auto a = Split(x), b = Split(y);
        const std::vector<DiffLine> diff = DiffLines(a, b);
        // Called for its checks; the description itself is not needed.
        Describe(diff, a, b);
        std::size_t same = 0;
        for (const DiffLine& line : diff) same += line.mark == DiffMark::Same;
        EXPECT_EQ(same, Lcs(a, b)) << x << " / " << y;
    }
}

TEST(LineDiffLimitTest, BeyondTheLimitTheMiddleIsRemovedThenAdded) {
    const auto a = Split("HabcdT"), b = Split("HwxyzT");
    // The shared first and last lines stay Same even beyond the limit. The second pair is still
    // within its limit, so the b in the middle is kept instead of being removed and added again.
    EXPECT_EQ(Describe(DiffLines(a, b, 3), a, b), "=H -a -b -c -d +w +x +y +z =T");
    const auto c = Split("HabT"), d = Split("HbxT");
    EXPECT_EQ(Describe(DiffLines(c, d, 2), c, d), "=H -a =b +x =T");
}

}  // namespace
