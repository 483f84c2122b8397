/*
 * Checks how a slice text such as 2/3 is read and how a list of files is divided among the slices.
 * The table covers ParseShard, where a refused text must yield an error that quotes it. The other
 * tests call ShardFiles for single slices and for whole sets of them, because separate runs can
 * share the work only if each computes the same division from the same files.
 */
#include <gtest/gtest.h>

#include <map>

#include "runner/Shard.h"

namespace {

struct ParseCase {
    const char* text;
    int index;  // 0: refused
    int count;
};

// Rows with index 0 expect a refusal, and their count is not looked at. No accepted text can have
// index 0, as slices count from 1.
class ShardParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ShardParseTest, TakesOnlyASliceThatExists) {
    std::string error;
    const auto shard = ParseShard(GetParam().text, error);
    if (GetParam().index == 0) {
        EXPECT_FALSE(shard);
        EXPECT_NE(error.find("--shard takes I/N"), std::string::npos) << error;
        // The refused text has to appear in quotes, so that even an empty one can be seen in the
        // message.
        EXPECT_NE(error.find(std::string("\"") + GetParam().text + "\""), std::string::npos);
    } else {
        ASSERT_TRUE(shard) << error;
        EXPECT_EQ(shard->index, GetParam().index);
        EXPECT_EQ(shard->count, GetParam().count);
    }
}

// Only plain digits around one slash pass: a sign or a leading blank is refused, though common
// number parsers accept both. 07 is read as 7, and 9999999999 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShardParseTest,
    testing::Values(ParseCase{"1/1", 1, 1}, ParseCase{"2/3", 2, 3}, ParseCase{"3/3", 3, 3},
                    ParseCase{"07/10", 7, 10}, ParseCase{"0/3", 0, 0}, ParseCase{"4/3", 0, 0},
                    ParseCase{"x/y", 0, 0}, ParseCase{"1/0", 0, 0}, ParseCase{"", 0, 0},
                    ParseCase{"1", 0, 0}, ParseCase{"1/", 0, 0}, ParseCase{"/3", 0, 0},
                    ParseCase{"-1/3", 0, 0}, ParseCase{"1/3/5", 0, 0}, ParseCase{" 1/3", 0, 0},
                    ParseCase{"+1/3", 0, 0}, ParseCase{"1/9999999999", 0, 0}));

TEST(ShardTest, SlicesFollowTheFileNamesNotTheOrderOrTheFolders) {
    const std::vector<std::string> files = {"b/void.yaml", "sale.yaml", "a/batch.yaml",
                                            "z/cancel.yaml", "two-lanes.yaml"};
    // Sorted by file name: batch, cancel, sale, two-lanes, void; round robin over 2.
    EXPECT_EQ(ShardFiles(files, {1, 2}),
              (std::vector<std::string>{"a/batch.yaml", "sale.yaml", "b/void.yaml"}));
    EXPECT_EQ(ShardFiles(files, {2, 2}),
              (std::vector<std::string>{"z/cancel.yaml", "two-lanes.yaml"}));
    std::vector<std::string> shuffled = {files[3], files[0], files[4], files[2], files[1]};
    EXPECT_EQ(ShardFiles(shuffled, {1, 2}), ShardFiles(files, {1, 2}));
}

TEST(ShardTest, EveryFileFallsToExactlyOneSliceAndSlicesMayBeEmpty) {
    std::vector<std::string> files;
    for (int i = 0; i < 11; ++i) files.push_back("dir" + std::to_string(i % 3) + "/s.yaml");
    files.push_back("other/s.yaml");  // one name in several folders: ordered by path
    for (int count : {1, 2, 5, 12, 20}) {
        std::map<std::string, int> seen;
        std::size_t largest = 0, smallest = files.size();
        for (int index = 1; index <= count; ++index) {
            const auto slice = ShardFiles(files, {index, count});
            largest = std::max(largest, slice.size());
            smallest = std::min(smallest, slice.size());
            for (const std::string& file : slice) ++seen[file];
        }
        // Counts instead of a set, so a repeated path has to come out exactly as often as it went
        // in.
        std::map<std::string, int> expected;
        for (const std::string& file : files) ++expected[file];
        EXPECT_EQ(seen, expected) << count;
        // With 12 files, 5 slices hold 3, 3, 2, 2 and 2, and 20 slices hold one or none. The
        // unsigned difference cannot wrap, as largest is at least smallest after the first slice.
        EXPECT_LE(largest - smallest, 1u) << count;  // round robin keeps slices even
    }
    EXPECT_TRUE(ShardFiles(files, {20, 20}).empty());
}

}  // namespace
