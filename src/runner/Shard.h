#pragma once

// Slices of a run's scenario files, so that CI can spread a large suite over its workers: each
// worker is given the same files and its own `--shard I/N`, and together the N slices run every
// file once. Slice I takes the files whose place in the list sorted by file name (then by
// path), counted from 0, leaves I-1 when divided by N: round robin, so that files of one
// family ("fault-*.yaml") spread over the workers rather than all landing on one.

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

// The files of `shard`, in the sorted order.
std::vector<std::string> ShardFiles(const std::vector<std::string>& files, Shard shard);
