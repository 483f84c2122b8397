/*
 * Ranks candidate names by how few edits separate them from a given name. Closest calls Distance
 * for each candidate, drops those beyond a limit that grows with the name, sorts the rest and cuts
 * the list to the count asked for.
 */
#include "editdistance/EditDistance.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace editdistance {

std::size_t Distance(std::string_view a, std::string_view b, Case letters) {
    const auto same = [letters](char x, char y) {
        if (letters == Case::Sensitive) return x == y;
        // The cast is needed because std::tolower is undefined for negative values other than EOF,
        // which a signed char above 127 would give.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    };
    // One row of the table at a time: row[j] is the distance of a's first i bytes to b's first j.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the upper-left cell, which the single row has already overwritten by the time the
        // next column needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are a deletion, an insertion, and a match or substitution. For
            // "cat" and "cut" at i = 2, j = 2 they are 1 + 1, 1 + 1 and 0 + 1, so the cell becomes
            // 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + !same(a[i - 1], b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string_view> Closest(std::string_view name,
                                      std::span<const std::string_view> candidates,
                                      std::size_t count, Case letters) {
    // Names of up to 8 bytes allow 2 edits, 9 bytes allow 3 and 12 allow 4.
    const std::size_t limit = std::max<std::size_t>(2, name.size() / 3);
    std::vector<std::pair<std::size_t, std::string_view>> near;
    for (std::string_view candidate : candidates) {
        const std::size_t d = Distance(name, candidate, letters);
        if (d <= limit) near.emplace_back(d, candidate);
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string_view> closest;
    for (std::size_t i = 0; i < near.size() && i < count; ++i) closest.push_back(near[i].second);
    return closest;
}

}  // namespace editdistance
