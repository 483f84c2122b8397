/*
 * Checks an I/N text and deals the files out to slices. Neither function keeps state, so workers
 * given the same files and N arrive at the same split on their own.
 */
#include "runner/Shard.h"

#include <algorithm>
#include <filesystem>

namespace {

// A whole number of at most 9 digits, so that it fits an int; nothing for anything else.
std::optional<int> Number(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<Shard> ParseShard(std::string_view text, std::string& error) {
    const std::size_t slash = text.find('/');
    // Without a slash, substr(0, npos) is the whole text: "3" parses as an index, and the absent
    // count then refuses it.
    const auto index = Number(text.substr(0, slash));
    const auto count =
        slash == std::string_view::npos ? std::nullopt : Number(text.substr(slash + 1));
    if (!index || !count || *count < 1 || *index < 1 || *index > *count) {
        error = "--shard takes I/N, slice I of N with 1 <= I <= N (as in 2/3), not \"" +
                std::string(text) + "\"";
        return std::nullopt;
    }
    return Shard{*index, *count};
}

std::vector<std::string> ShardFiles(const std::vector<std::string>& files, Shard shard) {
    std::vector<std::string> sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        const std::string nameA = std::filesystem::path(a).filename().string();
        const std::string nameB = std::filesystem::path(b).filename().string();
        // The path breaks ties between equal file names, so the order of the arguments does not
        // change the slices.
        return nameA != nameB ? nameA < nameB : a < b;
    });
    std::vector<std::string> slice;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // For 2/3 and five files, places 1 and 4 are taken; slices beyond the number of files come
        // out empty.
        if (i % static_cast<std::size_t>(shard.count) ==
            static_cast<std::size_t>(shard.index - 1)) {
            slice.push_back(sorted[i]);
        }
    }
    return slice;
}
