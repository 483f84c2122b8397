#pragma once

// How far apart two names are, for the "did you mean" of an error message: a leaf that the
// scenario runner's control names, the simulator's fault targets and its rules' names share, so
// their closest names are ranked by one rule.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace editdistance {

// Whether letters of different case count as the same character (ASCII letters only).
enum class Case { Sensitive, Ignored };

// The fewest single-character insertions, deletions and substitutions that turn `a` into `b`
// (Levenshtein), bytes compared one by one. Time a.size() * b.size(), room b.size().
std::size_t Distance(std::string_view a, std::string_view b, Case letters);

// The candidates nearest to `name`, nearest first (equal ones in the candidates' order): at most
// `count`, none more than max(2, name.size() / 3) edits away, so a name like no candidate gets
// none.
std::vector<std::string_view> Closest(std::string_view name,
                                      std::span<const std::string_view> candidates,
                                      std::size_t count, Case letters);

}  // namespace editdistance
