#pragma once

// How far apart two names are, for the "did you mean" of an error message: a leaf that the
// scenario runner's control names and the simulator's fault targets share, so their closest
// names are ranked by one rule.

#include <cstddef>
#include <string_view>

namespace editdistance {

// Whether letters of different case count as the same character (ASCII letters only).
enum class Case { Sensitive, Ignored };

// The fewest single-character insertions, deletions and substitutions that turn `a` into `b`
// (Levenshtein), bytes compared one by one. Time a.size() * b.size(), room b.size().
std::size_t Distance(std::string_view a, std::string_view b, Case letters);

}  // namespace editdistance
