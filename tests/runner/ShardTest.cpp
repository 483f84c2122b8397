/*
 * Checks how a test run is split among parallel workers. A slice is an index counted from 1 and a
 * count, read either from an explicit "I/N" or, for "auto", from the variables a CI engine sets.
 * The slice then picks its files from a list, and the workers never talk to each other, so each
 * must work out the same split on its own. The tests therefore cover the refusal of slices that do
 * not exist, the conversion of indexes counted from 0, and a split that depends on neither list
 * order nor chance.
 */
#include <gtest/gtest.h>

#include <map>

#include "runner/Shard.h"

namespace {

// An index of 0 can mark a refusal because valid slices are counted from 1; the count is then not
// looked at.
struct ParseCase {
    const char* text;
    int index;  // 0: refused
    int count;
};

class ShardParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ShardParseTest, TakesOnlyASliceThatExists) {
    std::string error;
    const auto shard = ParseShard(GetParam().text, error);
    if (GetParam().index == 0) {
        EXPECT_FALSE(shard);
        // A refusal has to show the expected form and quote the text it was given, even when that
        // is empty.
        EXPECT_NE(error.find("--shard takes I/N"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("\"") + GetParam().text + "\""), std::string::npos);
    } else {
        // Stops the test here on a refusal, since the next lines read the slice.
        ASSERT_TRUE(shard) << error;
        EXPECT_EQ(shard->index, GetParam().index);
        EXPECT_EQ(shard->count, GetParam().count);
    }
}

// The accepted texts include both ends of the range and a leading zero. The refused ones have an
// index outside 1 to N, a missing or extra part, a sign or a blank, or a count larger than a
// 32-bit int holds.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShardParseTest,
    testing::Values(ParseCase{"1/1", 1, 1}, ParseCase{"2/3", 2, 3}, ParseCase{"3/3", 3, 3},
                    ParseCase{"07/10", 7, 10}, ParseCase{"0/3", 0, 0}, ParseCase{"4/3", 0, 0},
                    ParseCase{"x/y", 0, 0}, ParseCase{"1/0", 0, 0}, ParseCase{"", 0, 0},
                    ParseCase{"1", 0, 0}, ParseCase{"1/", 0, 0}, ParseCase{"/3", 0, 0},
                    ParseCase{"-1/3", 0, 0}, ParseCase{"1/3/5", 0, 0}, ParseCase{" 1/3", 0, 0},
                    ParseCase{"+1/3", 0, 0}, ParseCase{"1/9999999999", 0, 0}));

// --shard auto under each CI engine's variables: the slice it gives ("I/N"), or the refusal,
// which names what was found.
struct AutoCase {
    // "auto" takes both numbers from the environment, "auto/N" gives the count itself, and a plain
    // "I/N" needs no environment.
    const char* text;
    // The only variables the lookup finds, so the engine these tests themselves run under cannot
    // change a result.
    std::map<std::string, std::string> environment;
    const char* slice;  // nullptr: refused
    const char* said;   // part of the source, or of the refusal
};

class ShardAutoTest : public testing::TestWithParam<AutoCase> {};

TEST_P(ShardAutoTest, TakesTheSliceFromTheEnginesOwnVariables) {
    const AutoCase& c = GetParam();
    std::string error, source;
    // The environment is passed in as a function, so no process variables need to be set. A
    // variable that is not in the map is reported as having no value, which differs from being set
    // to an empty text.
    const auto shard = ResolveShard(
        c.text,
        [&c](const std::string& name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        },
        error, &source);
    if (c.slice == nullptr) {
        EXPECT_FALSE(shard) << source;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    } else {
        ASSERT_TRUE(shard) << error;
        // Compared in the "I/N" form counted from 1, whatever base the engine uses.
        EXPECT_EQ(std::to_string(shard->index) + "/" + std::to_string(shard->count), c.slice);
        EXPECT_NE(source.find(c.said), std::string::npos) << source;
    }
}

// Indexes counted from 0 go up by one: JOB_COMPLETION_INDEX 3 with auto/4 gives 4/4. Sources are
// compared after that step, so GitLab's 2 of 3 agrees with CircleCI's index 1 of 3, both being
// 2/3, but not with Buildkite's index 2 of 3, which is 3/3. A count on the command line must also
// match the engine's own.
INSTANTIATE_TEST_SUITE_P(
    Engines, ShardAutoTest,
    testing::Values(
        // GitLab parallel: 1-based; a job without parallel: has a total of 1 only.
        AutoCase{"auto",
                 {{"CI_NODE_INDEX", "1"}, {"CI_NODE_TOTAL", "3"}},
                 "1/3",
                 "GitLab (CI_NODE_INDEX=1, CI_NODE_TOTAL=3)"},
        AutoCase{"auto", {{"CI_NODE_INDEX", "3"}, {"CI_NODE_TOTAL", "3"}}, "3/3", "GitLab"},
        AutoCase{"auto", {{"CI_NODE_TOTAL", "1"}}, "1/1", "GitLab (CI_NODE_TOTAL=1)"},
        AutoCase{"auto",
                 {{"CI_NODE_INDEX", "0"}, {"CI_NODE_TOTAL", "3"}},
                 nullptr,
                 "CI_NODE_INDEX is not one of 3 workers counted from 1"},
        AutoCase{"auto", {{"CI_NODE_TOTAL", "3"}}, nullptr, "gives no CI_NODE_INDEX"},
        AutoCase{"auto", {{"CI_NODE_INDEX", "2"}}, nullptr, "gives no CI_NODE_TOTAL"},
        AutoCase{"auto",
                 {{"CI_NODE_INDEX", "x"}, {"CI_NODE_TOTAL", "3"}},
                 nullptr,
                 "GitLab (CI_NODE_INDEX=x, CI_NODE_TOTAL=3): CI_NODE_INDEX is not one of"},
        AutoCase{"auto",
                 {{"CI_NODE_INDEX", "1"}, {"CI_NODE_TOTAL", "0"}},
                 nullptr,
                 "CI_NODE_TOTAL is not a count of workers"},
        // A Kubernetes Indexed Job: 0-based, the count given on the command line.
        AutoCase{"auto/4",
                 {{"JOB_COMPLETION_INDEX", "0"}},
                 "1/4",
                 "Kubernetes (JOB_COMPLETION_INDEX=0)"},
        AutoCase{"auto/4", {{"JOB_COMPLETION_INDEX", "3"}}, "4/4", "Kubernetes"},
        AutoCase{"auto/4",
                 {{"JOB_COMPLETION_INDEX", "4"}},
                 nullptr,
                 "JOB_COMPLETION_INDEX is not one of 4 workers counted from 0"},
        AutoCase{"auto",
                 {{"JOB_COMPLETION_INDEX", "1"}},
                 nullptr,
                 "Kubernetes (JOB_COMPLETION_INDEX=1) gives no count: name it as --shard auto/N"},
        // Buildkite and CircleCI: 0-based; CircleCI's one worker is index 0 of 1.
        AutoCase{"auto",
                 {{"BUILDKITE_PARALLEL_JOB", "1"}, {"BUILDKITE_PARALLEL_JOB_COUNT", "2"}},
                 "2/2",
                 "Buildkite (BUILDKITE_PARALLEL_JOB=1, BUILDKITE_PARALLEL_JOB_COUNT=2)"},
        AutoCase{"auto",
                 {{"CIRCLE_NODE_INDEX", "2"}, {"CIRCLE_NODE_TOTAL", "3"}},
                 "3/3",
                 "CircleCI (CIRCLE_NODE_INDEX=2, CIRCLE_NODE_TOTAL=3)"},
        AutoCase{
            "auto", {{"CIRCLE_NODE_INDEX", "0"}, {"CIRCLE_NODE_TOTAL", "1"}}, "1/1", "CircleCI"},
        // Nothing found, two sources that agree, two that disagree.
        AutoCase{"auto",
                 {{"GITHUB_ACTIONS", "true"}},
                 nullptr,
                 "found no CI engine's slice: none of CI_NODE_INDEX, CI_NODE_TOTAL, "
                 "JOB_COMPLETION_INDEX, BUILDKITE_PARALLEL_JOB, BUILDKITE_PARALLEL_JOB_COUNT, "
                 "CIRCLE_NODE_INDEX, CIRCLE_NODE_TOTAL is set"},
        AutoCase{"auto",
                 {{"CI_NODE_INDEX", "2"},
                  {"CI_NODE_TOTAL", "3"},
                  {"CIRCLE_NODE_INDEX", "1"},
                  {"CIRCLE_NODE_TOTAL", "3"}},
                 "2/3",
                 "GitLab (CI_NODE_INDEX=2, CI_NODE_TOTAL=3) and CircleCI"},
        AutoCase{"auto",
                 {{"CI_NODE_INDEX", "2"},
                  {"CI_NODE_TOTAL", "3"},
                  {"BUILDKITE_PARALLEL_JOB", "2"},
                  {"BUILDKITE_PARALLEL_JOB_COUNT", "3"}},
                 nullptr,
                 "slices that disagree: GitLab (CI_NODE_INDEX=2, CI_NODE_TOTAL=3) gives 2/3, "
                 "Buildkite (BUILDKITE_PARALLEL_JOB=2, BUILDKITE_PARALLEL_JOB_COUNT=3) gives 3/3"},
        AutoCase{"auto/4",
                 {{"CI_NODE_INDEX", "1"}, {"CI_NODE_TOTAL", "3"}},
                 nullptr,
                 "--shard auto/4 and GitLab (CI_NODE_INDEX=1, CI_NODE_TOTAL=3) disagree"},
        AutoCase{"auto/2",
                 {{"JOB_COMPLETION_INDEX", "1"}, {"CI_NODE_INDEX", "1"}, {"CI_NODE_TOTAL", "2"}},
                 nullptr,
                 "gives 1/2, Kubernetes (JOB_COMPLETION_INDEX=1) gives 2/2"},
        // An explicit slice wins over the engine's; a malformed auto is refused.
        AutoCase{"2/3", {{"CI_NODE_INDEX", "1"}, {"CI_NODE_TOTAL", "3"}}, "2/3", "--shard 2/3"},
        AutoCase{"auto/0", {{"JOB_COMPLETION_INDEX", "0"}}, nullptr, "auto/N with a count N >= 1"},
        AutoCase{"auto/", {}, nullptr, "not \"auto/\""},
        AutoCase{"automatic", {}, nullptr, "not \"automatic\""}));

TEST(ShardTest, SlicesFollowTheFileNamesNotTheOrderOrTheFolders) {
    // The folders sort differently from the file names: by full path, b/void.yaml would come
    // before sale.yaml.
    const std::vector<std::string> files = {"b/void.yaml", "sale.yaml", "a/batch.yaml",
                                            "z/cancel.yaml", "two-lanes.yaml"};
    // Sorted by file name: batch, cancel, sale, two-lanes, void; round robin over 2.
    EXPECT_EQ(ShardFiles(files, {1, 2}),
              (std::vector<std::string>{"a/batch.yaml", "sale.yaml", "b/void.yaml"}));
    // Slice 2 of 2 takes the second and fourth of the sorted names.
    EXPECT_EQ(ShardFiles(files, {2, 2}),
              (std::vector<std::string>{"z/cancel.yaml", "two-lanes.yaml"}));
    // Workers may list the same folder in different orders; if that changed the slices, some files
    // would run twice and others not at all.
    std::vector<std::string> shuffled = {files[3], files[0], files[4], files[2], files[1]};
    EXPECT_EQ(ShardFiles(shuffled, {1, 2}), ShardFiles(files, {1, 2}));
}

// Uses 12 entries that all share one file name, so that only the path can order them.
TEST(ShardTest, EveryFileFallsToExactlyOneSliceAndSlicesMayBeEmpty) {
    std::vector<std::string> files;
    // The 11 entries cover only three paths, four times dir0, four times dir1 and three times
    // dir2, so a path listed more than once must be kept as often as it is listed.
    for (int i = 0; i < 11; ++i) files.push_back("dir" + std::to_string(i % 3) + "/s.yaml");
    files.push_back("other/s.yaml");  // one name in several folders: ordered by path
    // The counts cover one worker, uneven splits, one file each, and more workers than files. With
    // 5 workers the slices hold 3, 3, 2, 2 and 2 files.
    for (int count : {1, 2, 5, 12, 20}) {
        std::map<std::string, int> seen;
        // The smallest size starts at the full list, which no slice can exceed.
        std::size_t largest = 0, smallest = files.size();
        for (int index = 1; index <= count; ++index) {
            const auto slice = ShardFiles(files, {index, count});
            largest = std::max(largest, slice.size());
            smallest = std::min(smallest, slice.size());
            for (const std::string& file : slice) ++seen[file];
        }
        std::map<std::string, int> expected;
        for (const std::string& file : files) ++expected[file];
        // Comparing how often each path was seen finds a lost file as well as one handed out
        // twice.
        EXPECT_EQ(seen, expected) << count;
        EXPECT_LE(largest - smallest, 1u) << count;  // round robin keeps slices even
    }
    // With 12 files the last of 20 workers gets nothing, which is a valid empty slice and not an
    // error.
    EXPECT_TRUE(ShardFiles(files, {20, 20}).empty());
}

}  // namespace
