#pragma once

// Slices of a run's scenario files, so that CI can spread a large suite over its workers: each
// worker is given the same files and its own `--shard I/N`, and together the N slices run every
// file once. Slice I takes the files whose place in the list sorted by file name (then by
// path), counted from 0, leaves I-1 when divided by N: round robin, so that files of one
// family ("fault-*.yaml") spread over the workers rather than all landing on one.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Shard {
    int index = 1;  // 1-based
    int count = 1;
};

// "I/N" with whole numbers 1 <= I <= N. Nothing, with `error` saying why, otherwise.
std::optional<Shard> ParseShard(std::string_view text, std::string& error);

// A variable of the run's environment, or nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// What --shard takes: "I/N" (ParseShard), or "auto" and "auto/N" for the slice a CI engine
// gives its workers through its own variables: GitLab CI_NODE_INDEX (1-based) and
// CI_NODE_TOTAL, a Kubernetes Indexed Job JOB_COMPLETION_INDEX (0-based) with the count as
// "auto/N", Buildkite BUILDKITE_PARALLEL_JOB (0-based) and BUILDKITE_PARALLEL_JOB_COUNT,
// CircleCI CIRCLE_NODE_INDEX (0-based) and CIRCLE_NODE_TOTAL. A count of 1 without its index is
// the engine's one worker. `source` tells where the slice came from ("GitLab (CI_NODE_INDEX=2,
// CI_NODE_TOTAL=3)"). Nothing, with `error` naming what was found, when no engine's variables
// are set, when they are incomplete or out of range, or when two sources disagree (an "auto/N"
// count is a source too).
std::optional<Shard> ResolveShard(std::string_view text, const Environment& environment,
                                  std::string& error, std::string* source = nullptr);

// The files of `shard`, in the sorted order.
std::vector<std::string> ShardFiles(const std::vector<std::string>& files, Shard shard);
