#include "runner/Shard.h"

#include <algorithm>

#include "runner/Paths.h"

namespace {

// A whole number of at most 9 digits, so that it fits an int; nothing for anything else.
std::optional<int> Number(std::string_view text) {
    // The length limit comes before the arithmetic, so the largest value is 999999999 and the
    // multiplication below can't overflow. Signs and spaces fail the digit test; leading zeros
    // pass, so "02" is 2.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Without a slash, the first substr takes the whole text and the count stays empty, so "3" is
// refused. Only the first slash splits: "1/2/3" fails because "2/3" is not a number.
std::optional<Shard> ParseShard(std::string_view text, std::string& error) {
    const std::size_t slash = text.find('/');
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

namespace {

// A CI engine's variables for its workers' slices.
struct Engine {
    const char* name;
    const char* indexVariable;
    int firstIndex;             // the index of the first worker: 0 or 1
    const char* countVariable;  // nullptr: the count is given as --shard auto/N
};

constexpr Engine kEngines[] = {
    {"GitLab", "CI_NODE_INDEX", 1, "CI_NODE_TOTAL"},
    {"Kubernetes", "JOB_COMPLETION_INDEX", 0, nullptr},
    {"Buildkite", "BUILDKITE_PARALLEL_JOB", 0, "BUILDKITE_PARALLEL_JOB_COUNT"},
    {"CircleCI", "CIRCLE_NODE_INDEX", 0, "CIRCLE_NODE_TOTAL"},
};

std::string Slice(const Shard& shard) {
    return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

// The slice one engine's variables give: nothing when none of them is set; an error when they
// are set but give no slice.
std::optional<Shard> EngineSlice(const Engine& engine, const Environment& environment,
                                 std::optional<int> givenCount, std::string& found,
                                 std::string& error) {
    const std::optional<std::string> index = environment(engine.indexVariable);
    const std::optional<std::string> count =
        engine.countVariable != nullptr ? environment(engine.countVariable) : std::nullopt;
    // A variable that is set but empty still counts as set, so it ends in an error further down
    // rather than in a skipped engine.
    if (!index && !count) return std::nullopt;
    found = std::string(engine.name) + " (";
    if (index) found += std::string(engine.indexVariable) + "=" + *index;
    if (count) found += std::string(index ? ", " : "") + engine.countVariable + "=" + *count;
    found += ")";

    std::optional<int> total = givenCount;
    if (engine.countVariable != nullptr) {
        // The engine's own count replaces givenCount here; the two are compared at the end, once
        // the engine's values have proved valid.
        total = count ? Number(*count) : std::nullopt;
        if (!count) {
            error = found + " gives no " + engine.countVariable;
            return std::nullopt;
        }
        if (!total || *total < 1) {
            error = found + ": " + engine.countVariable + " is not a count of workers";
            return std::nullopt;
        }
    } else if (!total) {
        error = found + " gives no count: name it as --shard auto/N";
        return std::nullopt;
    }
    if (!index) {
        if (*total == 1) return Shard{1, 1};  // the engine's one worker
        error = found + " gives no " + engine.indexVariable;
        return std::nullopt;
    }
    const std::optional<int> number = Number(*index);
    // Shifts the engine's index to the 1-based slice: with firstIndex 0, index 2 of 3 workers
    // becomes slice 3, and index 3 becomes 4 and is refused.
    const int slice = number ? *number - engine.firstIndex + 1 : 0;
    if (!number || slice < 1 || slice > *total) {
        error = found + ": " + engine.indexVariable + " is not one of " + std::to_string(*total) +
                " workers counted from " + std::to_string(engine.firstIndex);
        return std::nullopt;
    }
    if (engine.countVariable != nullptr && givenCount && *givenCount != *total) {
        error = "--shard auto/" + std::to_string(*givenCount) + " and " + found + " disagree";
        return std::nullopt;
    }
    return Shard{slice, *total};
}

}  // namespace

std::optional<Shard> ResolveShard(std::string_view text, const Environment& environment,
                                  std::string& error, std::string* source) {
    if (text.substr(0, 4) != "auto") {
        auto shard = ParseShard(text, error);
        if (shard && source != nullptr) *source = "--shard " + std::string(text);
        return shard;
    }
    std::optional<int> givenCount;
    if (text != "auto") {
        // Text such as "auto2/3" also lands here, and is refused because the fifth character is
        // not a slash.
        givenCount = text.substr(0, 5) == "auto/" ? Number(text.substr(5)) : std::nullopt;
        if (!givenCount || *givenCount < 1) {
            error = "--shard takes auto, or auto/N with a count N >= 1, not \"" +
                    std::string(text) + "\"";
            return std::nullopt;
        }
    }
    std::optional<Shard> chosen;
    std::string sources;
    for (const Engine& engine : kEngines) {
        std::string found, problem;
        const auto shard = EngineSlice(engine, environment, givenCount, found, problem);
        // An empty result alone is ambiguous: only the problem text tells a faulty engine from an
        // absent one. One faulty engine ends the search even if an earlier one gave a valid slice.
        if (!problem.empty()) {
            error = problem;
            return std::nullopt;
        }
        if (!shard) continue;
        if (chosen && (chosen->index != shard->index || chosen->count != shard->count)) {
            error = "--shard auto found slices that disagree: " + sources + " gives " +
                    Slice(*chosen) + ", " + found + " gives " + Slice(*shard);
            return std::nullopt;
        }
        chosen = shard;
        sources += (sources.empty() ? "" : " and ") + found;
    }
    if (!chosen) {
        error = "--shard auto found no CI engine's slice: none of";
        for (const Engine& engine : kEngines) {
            error += std::string(" ") + engine.indexVariable + ",";
            if (engine.countVariable != nullptr)
                error += std::string(" ") + engine.countVariable + ",";
        }
        // Overwrites the comma after the last variable, so that the list runs on into "is set".
        error.back() = ' ';
        error += "is set";
        return std::nullopt;
    }
    if (source != nullptr) *source = sources;
    return chosen;
}

// Needs shard.count of at least 1, as ParseShard and ResolveShard give it, because the loop takes
// a remainder by it.
std::vector<std::string> ShardFiles(const std::vector<std::string>& files, Shard shard) {
    std::vector<std::string> sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        const std::string nameA = Utf8Text(Utf8Path(a).filename());
        const std::string nameB = Utf8Text(Utf8Path(b).filename());
        // The full path breaks ties between equal names in different folders, so the order doesn't
        // depend on how the input was listed.
        return nameA != nameB ? nameA < nameB : a < b;
    });
    std::vector<std::string> slice;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // With 5 files and 2 slices, slice 1 takes places 0, 2 and 4, and slice 2 takes 1 and 3.
        // When there are more slices than files, the last slices are empty.
        if (i % static_cast<std::size_t>(shard.count) ==
            static_cast<std::size_t>(shard.index - 1)) {
            slice.push_back(sorted[i]);
        }
    }
    return slice;
}
