#pragma once

// The lines two texts share and those only one of them has, in the order a reader compares
// them: a shortest edit script (Myers) over whole lines. Inputs whose differences are too many
// for that to stay quick get the lines they share at both ends, and the rest as removed and
// added.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum class DiffMark : std::uint8_t { Same, Removed, Added };

struct DiffLine {
    DiffMark mark;
    // The line's index in `before` (Same, Removed) and in `after` (Same, Added); kNoLine else.
    std::size_t before;
    std::size_t after;
};

inline constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
// Differences beyond which the middle of the texts is shown as removed, then added.
inline constexpr std::size_t kDiffEditLimit = 2000;

// Every line of both inputs once: shared lines in order, each removed line before the added
// lines that take its place.
std::vector<DiffLine> DiffLines(std::span<const std::string_view> before,
                                std::span<const std::string_view> after,
                                std::size_t editLimit = kDiffEditLimit);
